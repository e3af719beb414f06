// The statements the session checks run besides the user lookup: who opened a shift, and who opened the
// shift a sale belongs to. Reads only; each on its own pooled connection; SQL failures propagate as
// db::DbError.
#pragma once

#include <optional>
#include <string>

#include "db/pool.h"

namespace varno::users::session::queries {

// The user id of the shift's cashier; nullopt when there is no such shift.
std::optional<std::string> shift_user_id(db::Pool& pool, const std::string& shift_id);
// The user id of the cashier whose shift holds the sale; nullopt when there is no such sale.
std::optional<std::string> sale_shift_user_id(db::Pool& pool, const std::string& sale_id);

}  // namespace varno::users::session::queries
