// The users statements. Each writes one DEBUG event (ids and roles only: never a name or a hash) and runs
// one statement, on its own pooled connection or, for the login's counting, on the caller's transaction.
#include "modules/users/queries.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"

namespace varno::users::queries {

namespace {

using ::varno::session::queries::read_user;

// Holds the SQL behind login, user maintenance and the login screen. Overloads taking a pool
// borrow a connection for one statement, so two such calls in a row are not atomic. Those taking a
// connection let the login read the hash and counters and write the new count inside one
// transaction. Functions that must hit a row throw when none matched; the lockout writes do not.
constexpr std::string_view kTarget = "varno_lib::modules::users::queries";

AppError user_not_found(const std::string& id) { return AppError::not_found(fmt::format("user {}", quoted_input(id))); }

std::int64_t count_rows(db::Pool& pool, std::string_view sql) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  // COUNT(*) yields one row even for an empty table, so a missing row is an error and not a zero.
  if (!st.step()) throw db::DbError::no_row();
  return st.int64(0);
}

}  // namespace

std::vector<User> get_all_users(db::Pool& pool) {
  log::debug(kTarget, "queries::get_all_users");
  auto conn = pool.acquire();
  // The hash itself is not selected, only whether it is empty. read_user consumes these columns,
  // so keep the list in step with it.
  auto st =
      conn->prepare("SELECT id, name, role, created_at, (pin_hash = '') as needs_pin_setup FROM users ORDER BY name");
  std::vector<User> out;
  while (st.step()) out.push_back(read_user(st));
  return out;
}

std::optional<std::string> find_pin_hash(db::Connection& conn, const std::string& id) {
  log::debug(kTarget, "queries::find_pin_hash", {{"user_id", quoted_input(id)}});
  auto st = conn.prepare("SELECT pin_hash FROM users WHERE id = ?");
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

std::optional<std::string> find_pin_hash(db::Pool& pool, const std::string& id) {
  // The borrowed connection is a temporary that lives until the end of the full expression, which
  // covers the whole inner call.
  return find_pin_hash(*pool.acquire(), id);
}

void create_user(db::Pool& pool, const std::string& id, const std::string& name, const std::string& role,
                 const std::string& pin_hash) {
  log::debug(kTarget, "queries::create_user", {{"user_id", id}, {"role", role}});
  auto conn = pool.acquire();
  // An empty pin_hash is allowed and marks a user who still has to set a PIN; the default owner is
  // seeded that way.
  conn->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, ?, ?, ?)", id, name, role, pin_hash);
}

// The id comes last here but first in the service function of the same name. All three are
// strings, so the compiler will not notice a swap.
void update_user(db::Pool& pool, const std::string& name, const std::string& role, const std::string& id) {
  log::debug(kTarget, "queries::update_user", {{"user_id", quoted_input(id)}});
  auto conn = pool.acquire();
  if (conn->execute("UPDATE users SET name = ?, role = ? WHERE id = ?", name, role, id) == 0) throw user_not_found(id);
}

void delete_user(db::Pool& pool, const std::string& id) {
  log::debug(kTarget, "queries::delete_user", {{"user_id", quoted_input(id)}});
  auto conn = pool.acquire();
  if (conn->execute("DELETE FROM users WHERE id = ?", id) == 0) throw user_not_found(id);
}

void change_pin(db::Pool& pool, const std::string& pin_hash, const std::string& id) {
  log::debug(kTarget, "queries::change_pin", {{"user_id", quoted_input(id)}});
  auto conn = pool.acquire();
  // Leaves the failure count and deadline alone; the service clears them separately when an owner
  // sets a new PIN.
  if (conn->execute("UPDATE users SET pin_hash = ? WHERE id = ?", pin_hash, id) == 0) throw user_not_found(id);
}

PinLockout get_pin_lockout(db::Connection& conn, const std::string& id) {
  log::debug(kTarget, "queries::get_pin_lockout", {{"user_id", quoted_input(id)}});
  auto st = conn.prepare("SELECT pin_failed_count, pin_locked_until FROM users WHERE id = ?");
  st.bind(1, id);
  // An unknown id looks like a user with no failures, so the login settles that the user exists
  // through find_pin_hash first.
  if (!st.step()) return {};
  return PinLockout{st.int64(0), st.opt_int64(1)};
}

PinLockout get_pin_lockout(db::Pool& pool, const std::string& id) { return get_pin_lockout(*pool.acquire(), id); }

// The deadline is overwritten on each call, so a caller keeps the old one by passing it again. A
// fifth failure at second 1000 stores 5 and 1030; a sixth at 1040 stores 6 and 1030 again.
void set_pin_lockout(db::Connection& conn, const std::string& id, std::int64_t count,
                     std::optional<std::int64_t> until) {
  log::debug(kTarget, "queries::set_pin_lockout", {{"user_id", quoted_input(id)}, {"count", count}});
  conn.execute("UPDATE users SET pin_failed_count = ?, pin_locked_until = ? WHERE id = ?", count, until, id);
}

void clear_pin_lockout(db::Connection& conn, const std::string& id) {
  log::debug(kTarget, "queries::clear_pin_lockout", {{"user_id", quoted_input(id)}});
  // Resetting the count also restarts the ladder, so the next lockout is again the 30-second one.
  conn.execute("UPDATE users SET pin_failed_count = 0, pin_locked_until = NULL WHERE id = ?", id);
}

void lower_pin_lockout(db::Connection& conn, const std::string& id, std::int64_t until) {
  log::debug(kTarget, "queries::lower_pin_lockout", {{"user_id", quoted_input(id)}});
  // The comparison sits inside the UPDATE, so no other write can slip between test and change.
  // With `until` 1300, a stored 5000 becomes 1300, while 1200 stays and NULL fails the comparison
  // and stays too.
  conn.execute("UPDATE users SET pin_locked_until = ? WHERE id = ? AND pin_locked_until > ?", until, id, until);
}

std::int64_t count_users(db::Pool& pool) {
  log::debug(kTarget, "queries::count_users");
  return count_rows(pool, "SELECT COUNT(*) FROM users");
}

std::int64_t count_owners(db::Pool& pool) {
  log::debug(kTarget, "queries::count_owners");
  return count_rows(pool, "SELECT COUNT(*) FROM users WHERE role = 'owner'");
}

std::vector<std::string> get_open_shift_user_ids(db::Pool& pool) {
  auto conn = pool.acquire();
  // Not joined with users, so the ids are answered just as the shifts hold them.
  auto st = conn->prepare("SELECT DISTINCT user_id FROM shifts WHERE status = 'open'");
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

}  // namespace varno::users::queries
