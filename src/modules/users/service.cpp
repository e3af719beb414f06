// The users service. Each step is one statement, except login's read-then-write of the counters, which is
// one immediate transaction (the session's login mutex serialises logins only within this process).
#include "modules/users/service.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"
#include "core/ulid.h"
#include "db/error.h"
#include "modules/settings/service.h"
#include "modules/users/pin.h"
#include "modules/users/queries.h"

namespace varno::users::service {

namespace {

constexpr std::string_view kTarget = "varno_lib::modules::users::service";

AppError user_not_found(const std::string& id) { return AppError::not_found(fmt::format("user {}", quoted_input(id))); }

void require_valid_role(const std::string& role) {
  if (role != "owner" && role != "cashier")
    throw AppError::validation(fmt::format("invalid role: {}", quoted_input(role)));
}

// A name is stored as it is sent, but something of it must show: not empty, not only blanks, tabs, no-break
// or zero-width spaces.
void require_visible_name(std::string_view command, const std::string& id, const std::string& name) {
  if (has_visible_character(name)) return;
  log::warn(kTarget, fmt::format("service::{} — empty name", command), {{"user_id", quoted_input(id)}});
  throw AppError::validation("Имя пользователя не может быть пустым");
}

void require_valid_new_pin(const std::string& pin) {
  if (!is_valid_new_pin(pin)) throw AppError::validation("PIN-код должен содержать от 1 до 6 цифр");
}

// The shop must always keep someone who can manage users: the last owner is neither demoted nor deleted.
void require_not_last_owner(db::Pool& pool, const std::string& id, const char* sentence) {
  auto user = queries::find_user_by_id(pool, id);
  if (user && user->role == "owner" && queries::count_owners(pool) <= 1) throw AppError::validation(sentence);
}

// The counters are read as they lie in the row, which a file from elsewhere may have filled with any
// integer: the arithmetic on them stops at the ends of the range instead of wrapping round.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? INT64_MAX : INT64_MIN;
}

// The deadline that the first read of one further ahead than the ladder's longest lockout brings it down
// to, and the seconds it leaves: no lockout outlasts that from the moment it is read (one set while the
// clock ran ahead would otherwise hold for as long as the clock was wrong). Nothing when the deadline
// read is no further ahead.
struct Lowered {
  std::int64_t until;
  std::int64_t remaining;
};
std::optional<Lowered> lowered_deadline(std::int64_t until, std::int64_t now) {
  if (saturating_sub(until, now) <= kLongestLockoutSecs) return std::nullopt;
  const std::int64_t lowered = saturating_add(now, kLongestLockoutSecs);
  return Lowered{lowered, lowered - now};
}

// Everything that decides a login, in one immediate transaction: the write lock is taken before the hash
// and the counter are read and held until the new count is committed, so a login in another process (or on
// another connection) waits and then sees this one's count. However many try at once, at most five wrong
// PINs are compared before a lockout, and no count is lost.
//
// A PIN is told right or wrong only once its attempt is on storage. The attempt is written as a wrong one
// before the comparison, and a right PIN then clears it in the same transaction: whatever the PIN, the
// commit has a row to write, so a disk that cannot take it (full, read-only, busy past the time-out)
// refuses the attempt with its own error and nothing of the PIN is told or counted. Answers whether the
// hash wants its upgrade.
bool verify_and_count(db::Pool& pool, const std::string& user_id, const std::string& pin) {
  auto conn = pool.acquire();
  db::Transaction tx(conn, db::Transaction::Mode::Immediate);
  auto stored = queries::find_pin_hash(*conn, user_id);
  if (!stored) throw user_not_found(user_id);
  if (stored->empty()) {
    log::warn(kTarget, "service::authenticate — PIN not set, setup required", {{"user_id", user_id}});
    throw AppError::validation("PIN_SETUP_REQUIRED");
  }
  auto lockout = queries::get_pin_lockout(*conn, user_id);
  const std::int64_t now = unix_now_secs();
  if (lockout.locked_until) {
    std::int64_t remaining = saturating_sub(*lockout.locked_until, now);
    if (const auto lowered = lowered_deadline(*lockout.locked_until, now)) {
      // Committed on its own: the attempt it blocks is not counted.
      queries::lower_pin_lockout(*conn, user_id, lowered->until);
      tx.commit();
      remaining = lowered->remaining;
    }
    if (remaining > 0) {
      log::warn(kTarget, "[FIX:security] authenticate blocked — account locked out (persisted)",
                {{"user_id", user_id}, {"total_failures", lockout.failed_count}, {"remaining_secs", remaining}});
      throw AppError::validation(fmt::format("TOO_MANY_ATTEMPTS:{}", remaining));
    }
  }
  const std::int64_t failures = saturating_add(lockout.failed_count, 1);
  const std::int64_t lockout_secs = lockout_secs_after(failures);
  queries::set_pin_lockout(*conn, user_id, failures,
                           lockout_secs > 0 ? saturating_add(now, lockout_secs) : lockout.locked_until);
  const PinCheck check = verify_pin(user_id, pin, *stored);
  if (check.matched) queries::clear_pin_lockout(*conn, user_id);
  tx.commit();
  if (check.matched) return check.needs_upgrade;
  if (lockout_secs > 0)
    log::warn(kTarget, "[FIX:security] PIN threshold reached — lockout started",
              {{"user_id", user_id}, {"total_failures", failures}, {"lockout_secs", lockout_secs}});
  log::warn(kTarget, "[FIX:security] wrong PIN attempt", {{"user_id", user_id}, {"total_failures", failures}});
  throw AppError::validation("Неверный PIN-код");
}

}  // namespace

std::int64_t lockout_secs_after(std::int64_t failures) {
  if (failures <= 0 || failures % kAttemptsPerLockout != 0) return 0;
  std::int64_t exponent = std::min<std::int64_t>(failures / kAttemptsPerLockout - 1, 4);
  return std::min<std::int64_t>(30 << exponent, kLongestLockoutSecs);
}

User authenticate(db::Pool& pool, const std::string& user_id, const std::string& pin) {
  log::debug(kTarget, "service::authenticate — verifying PIN", {{"user_id", quoted_input(user_id)}});
  if (verify_and_count(pool, user_id, pin)) {
    log::info(kTarget, "[FIX:security] upgrading legacy PIN hash to salted format", {{"user_id", user_id}});
    try {
      db::run_reported(
          [&] {
            queries::change_pin(pool, hash_pin(user_id, pin), user_id);
            log::info(kTarget, "[FIX:security] PIN hash upgraded successfully", {{"user_id", user_id}});
          },
          [&](const AppError& e) {
            log::warn(kTarget, "[FIX:security] PIN hash upgrade failed (non-fatal)",
                      {{"user_id", user_id}, {"error", e.display()}});
          });
    } catch (const AppError&) {
      // The old hash still verifies; the next login tries the upgrade again.
    }
  }
  auto user = queries::find_user_by_id(pool, user_id);
  if (!user) throw user_not_found(user_id);
  log::info(kTarget, "service::authenticate — success", {{"user_id", user_id}, {"role", user->role}});
  return *user;
}

std::int64_t pin_lockout_remaining(db::Pool& pool, const std::string& user_id) {
  auto conn = pool.acquire();
  auto lockout = queries::get_pin_lockout(*conn, user_id);
  if (!lockout.locked_until) return 0;
  const std::int64_t now = unix_now_secs();
  const auto lowered = lowered_deadline(*lockout.locked_until, now);
  if (!lowered) return std::max<std::int64_t>(saturating_sub(*lockout.locked_until, now), 0);
  // Lowered here too, so that the countdown shown is the wait the next attempt meets. A file that cannot
  // take the write still answers no more than the longest lockout; the next read tries again.
  try {
    queries::lower_pin_lockout(*conn, user_id, lowered->until);
  } catch (const db::DbError& e) {
    log::warn(kTarget, "[FIX:security] lockout deadline could not be lowered",
              {{"user_id", user_id}, {"error", db::from_db_error(e).display()}});
  }
  return lowered->remaining;
}

User setup_initial_pin(db::Pool& pool, const std::string& user_id, const std::string& new_pin) {
  log::debug(kTarget, "service::setup_initial_pin", {{"user_id", quoted_input(user_id)}});
  auto stored = queries::find_pin_hash(pool, user_id);
  if (!stored) throw user_not_found(user_id);
  if (!stored->empty()) {
    log::warn(kTarget, "service::setup_initial_pin — PIN already set", {{"user_id", user_id}});
    throw AppError::validation("PIN уже установлен — используйте смену PIN");
  }
  require_valid_new_pin(new_pin);
  queries::change_pin(pool, hash_pin(user_id, new_pin), user_id);
  auto user = queries::find_user_by_id(pool, user_id);
  if (!user) throw user_not_found(user_id);
  log::info(kTarget, "service::setup_initial_pin — PIN set successfully", {{"user_id", user_id}});
  return *user;
}

std::vector<User> list_users(db::Pool& pool) {
  log::debug(kTarget, "service::list_users");
  return queries::get_all_users(pool);
}

LoginInfo login_info(db::Pool& pool) {
  settings::StoreSettings store = settings::service::get_store_settings(pool);
  return LoginInfo{store.store_name, store.store_address, queries::get_open_shift_user_ids(pool)};
}

User create_user(db::Pool& pool, const std::string& name, const std::string& role, const std::string& pin) {
  std::string id = new_ulid();
  log::debug(kTarget, "service::create_user", {{"user_id", id}, {"name", name}, {"role", role}});
  require_visible_name("create_user", id, name);
  require_valid_role(role);
  require_valid_new_pin(pin);
  queries::create_user(pool, id, name, role, hash_pin(id, pin));
  auto user = queries::find_user_by_id(pool, id);
  if (!user) throw AppError::internal("user not found after insert");
  log::info(kTarget, "service::create_user — created", {{"user_id", id}});
  return *user;
}

User update_user(db::Pool& pool, const std::string& id, const std::string& name, const std::string& role) {
  log::debug(kTarget, "service::update_user", {{"user_id", quoted_input(id)}});
  require_visible_name("update_user", id, name);
  require_valid_role(role);
  if (role != "owner") require_not_last_owner(pool, id, "Нельзя снять роль владельца с последнего владельца");
  queries::update_user(pool, name, role, id);
  auto user = queries::find_user_by_id(pool, id);
  if (!user) throw user_not_found(id);
  log::info(kTarget, "service::update_user — updated", {{"user_id", id}});
  return *user;
}

void delete_user(db::Pool& pool, const std::string& id) {
  log::debug(kTarget, "service::delete_user", {{"user_id", quoted_input(id)}});
  require_not_last_owner(pool, id, "Нельзя удалить последнего владельца");
  queries::delete_user(pool, id);
  log::info(kTarget, "service::delete_user — deleted", {{"user_id", id}});
}

void change_pin(db::Pool& pool, const std::string& id, const std::string& new_pin) {
  log::debug(kTarget, "service::change_pin", {{"user_id", quoted_input(id)}});
  if (!queries::find_pin_hash(pool, id)) {
    log::warn(kTarget, "service::change_pin — user not found", {{"user_id", quoted_input(id)}});
    throw user_not_found(id);
  }
  require_valid_new_pin(new_pin);
  queries::change_pin(pool, hash_pin(id, new_pin), id);
  queries::clear_pin_lockout(*pool.acquire(), id);
  log::info(kTarget, "service::change_pin — PIN updated", {{"user_id", id}});
}

void seed_default_owner(db::Pool& pool) {
  if (queries::count_users(pool) > 0) {
    log::debug(kTarget, "service::seed_default_owner — skipped, users already exist");
    return;
  }
  log::info(kTarget, "service::seed_default_owner — first launch detected, seeding owner without PIN");
  queries::create_user(pool, new_ulid(), "Владелец", "owner", "");
  log::info(kTarget, "service::seed_default_owner — owner seeded, PIN setup required");
}

}  // namespace varno::users::service
