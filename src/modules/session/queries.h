// The statements the session checks run: the user behind the session, the role's switches, who opened a
// shift, and who opened the shift a sale belongs to. Reads only; each on its own pooled connection; SQL
// failures propagate as db::DbError. The users and permissions modules read through the same statements.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/pool.h"
#include "modules/session/records.h"

namespace varno::session::queries {

// Columns id, name, role, created_at, needs_pin_setup.
User read_user(const db::Statement& st);
std::optional<User> find_user_by_id(db::Pool& pool, const std::string& id);
// Every (permission, enabled) row of the role, in the database's order.
std::vector<std::pair<std::string, bool>> get_permissions(db::Pool& pool, const std::string& role);
// The user id of the shift's cashier; nullopt when there is no such shift.
std::optional<std::string> shift_user_id(db::Pool& pool, const std::string& shift_id);
// The user id of the cashier whose shift holds the sale; nullopt when there is no such sale.
std::optional<std::string> sale_shift_user_id(db::Pool& pool, const std::string& sale_id);

}  // namespace varno::session::queries
