// The only writers of the session: login, first PIN set-up and logout. Each holds login_mutex for its whole
// run and takes the write lock only for the instant of storing or clearing the id.
#pragma once

#include <string>

#include "cmd/session_state.h"
#include "db/pool.h"
#include "modules/users/records.h"

namespace varno::users::session {

// Logs out whoever was logged in, then logs the user in when the PIN is right.
User set_session_user(cmd::SessionState& session, db::Pool& pool, const std::string& user_id, const std::string& pin);
// Stores the first PIN and logs the user in; on failure the session stays as it was.
User set_session_user_after_pin_setup(cmd::SessionState& session, db::Pool& pool, const std::string& user_id,
                                      const std::string& new_pin);
void clear_session(cmd::SessionState& session);

}  // namespace varno::users::session
