// The eight session checks that guard commands. Each reads the session id under the read lock, then looks
// the user up; every refusal is access_denied() (a WARN and Unauthorized "errors.access_denied").
// All throw AppError.
#pragma once

#include <string>

#include "cmd/session_state.h"
#include "core/app_error.h"
#include "db/pool.h"
#include "modules/session/records.h"

namespace varno::session {

using cmd::SessionState;

AppError access_denied();

User require_session_user(const SessionState& session, db::Pool& pool);
User require_session_owner(const SessionState& session, db::Pool& pool);
User require_owner_caller(const SessionState& session, db::Pool& pool, const std::string& caller_id);
User require_inventory_access(const SessionState& session, db::Pool& pool);
User require_reports_access(const SessionState& session, db::Pool& pool);
void require_same_user(const SessionState& session, db::Pool& pool, const std::string& user_id);
void require_shift_owner(const SessionState& session, db::Pool& pool, const std::string& shift_id);
void require_sale_access(const SessionState& session, db::Pool& pool, const std::string& sale_id);

}  // namespace varno::session
