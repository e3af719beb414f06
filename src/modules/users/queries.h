// Every statement the back end runs on `users` (plus the login screen's open-shift read). One statement
// per function, each on its own pooled connection or on the connection given (the login's transaction); SQL
// failures propagate as db::DbError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/pool.h"
#include "modules/session/queries.h"
#include "modules/users/records.h"

namespace varno::users::queries {

// Failed PIN attempts and the lockout deadline (Unix seconds), as stored in the user's row.
struct PinLockout {
  std::int64_t failed_count = 0;
  std::optional<std::int64_t> locked_until;
};

std::vector<User> get_all_users(db::Pool& pool);
// The lookup the session checks run, shared.
using ::varno::session::queries::find_user_by_id;
// The stored hash ("" for a user without PIN), nothing when no row has the id.
std::optional<std::string> find_pin_hash(db::Connection& conn, const std::string& id);
std::optional<std::string> find_pin_hash(db::Pool& pool, const std::string& id);
void create_user(db::Pool& pool, const std::string& id, const std::string& name, const std::string& role,
                 const std::string& pin_hash);
// These three throw NotFound "user {id}" when no row matched.
void update_user(db::Pool& pool, const std::string& name, const std::string& role, const std::string& id);
void delete_user(db::Pool& pool, const std::string& id);
void change_pin(db::Pool& pool, const std::string& pin_hash, const std::string& id);
// (0, none) when no row has the id.
PinLockout get_pin_lockout(db::Connection& conn, const std::string& id);
PinLockout get_pin_lockout(db::Pool& pool, const std::string& id);
// The login's counter writes, on its transaction.
void set_pin_lockout(db::Connection& conn, const std::string& id, std::int64_t count,
                     std::optional<std::int64_t> until);
void clear_pin_lockout(db::Connection& conn, const std::string& id);
// Brings a deadline later than `until` down to it; any other leaves the row as it is (a lockout another
// login has started meanwhile is never raised nor shortened).
void lower_pin_lockout(db::Connection& conn, const std::string& id, std::int64_t until);
std::int64_t count_users(db::Pool& pool);
std::int64_t count_owners(db::Pool& pool);
// Users with at least one open shift, each once, in the database's order.
std::vector<std::string> get_open_shift_user_ids(db::Pool& pool);

}  // namespace varno::users::queries
