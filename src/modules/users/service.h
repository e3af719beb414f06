// The users service: login with its lockout ladder, first PIN set-up, the owner's user maintenance, the
// login screen data and the default-owner seeding. Checks no session (the handlers do). Throws AppError
// (or db::DbError, which the dispatcher converts).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/pool.h"
#include "modules/users/records.h"

namespace varno::users::service {

// Wrong PINs in a row before each lockout, and the lockout that the n-th wrong PIN starts (0 for none):
// 30 s at 5, doubling every further five, at most 300 s.
inline constexpr std::int64_t kAttemptsPerLockout = 5;
inline constexpr std::int64_t kLongestLockoutSecs = 300;
std::int64_t lockout_secs_after(std::int64_t failures);

// Validation "PIN_SETUP_REQUIRED", "TOO_MANY_ATTEMPTS:<secs>" or "Неверный PIN-код"; NotFound "user {id}".
// When the attempt cannot be recorded, the write's own Database error (a full disk says so), which tells
// nothing of the PIN. A deadline further ahead than kLongestLockoutSecs is lowered to that from now.
User authenticate(db::Pool& pool, const std::string& user_id, const std::string& pin);
// Seconds left of the user's lockout, at most kLongestLockoutSecs; 0 when not locked or when no user has
// the id. A deadline further ahead is lowered to kLongestLockoutSecs from now, as authenticate does; when
// that cannot be written the answer is the same and the row keeps its deadline.
std::int64_t pin_lockout_remaining(db::Pool& pool, const std::string& user_id);
// Only for a user without a PIN; Validation when one is set or the PIN breaks the PIN rule.
User setup_initial_pin(db::Pool& pool, const std::string& user_id, const std::string& new_pin);

std::vector<User> list_users(db::Pool& pool);
LoginInfo login_info(db::Pool& pool);

User create_user(db::Pool& pool, const std::string& name, const std::string& role, const std::string& pin);
User update_user(db::Pool& pool, const std::string& id, const std::string& name, const std::string& role);
void delete_user(db::Pool& pool, const std::string& id);
// Sets a new PIN without asking for the old one and lifts any lockout.
void change_pin(db::Pool& pool, const std::string& id, const std::string& new_pin);

// At start-up: when `users` is empty, inserts the owner "Владелец" without a PIN.
void seed_default_owner(db::Pool& pool);

}  // namespace varno::users::service
