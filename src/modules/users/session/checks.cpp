// The session checks. Each copies the session's user id (the read lock is held only for the copy), then
// looks the user up; nothing here holds a session lock across a query or changes the session.
#include "modules/users/session/checks.h"

#include "core/log.h"
#include "modules/permissions/service.h"
#include "modules/users/queries.h"

namespace varno::users::session {

namespace {

constexpr std::string_view kTarget = "varno_lib::modules::users::session";

// The first column of the first row, or the NotFound "Record not found" of a missing row.
std::string owner_of(db::Pool& pool, std::string_view sql, const std::string& id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  st.bind(1, id);
  if (!st.step()) throw db::from_db_error(db::DbError::no_row());
  return st.text(0);
}

bool is_owner(const User& u) { return u.role == "owner"; }

}  // namespace

AppError access_denied() {
  log::warn(kTarget, "[FIX:session] access denied");
  return AppError::unauthorized("errors.access_denied");
}

User require_session_user(const SessionState& session, db::Pool& pool) {
  std::optional<std::string> id = session.current();
  if (!id) throw access_denied();
  std::optional<User> user = queries::find_user_by_id(pool, *id);
  if (!user) throw access_denied();
  return *user;
}

User require_session_owner(const SessionState& session, db::Pool& pool) {
  User user = require_session_user(session, pool);
  if (!is_owner(user)) throw access_denied();
  return user;
}

User require_owner_caller(const SessionState& session, db::Pool& pool, const std::string& caller_id) {
  User user = require_session_owner(session, pool);
  if (user.id != caller_id) throw access_denied();
  return user;
}

User require_inventory_access(const SessionState& session, db::Pool& pool) {
  User user = require_session_user(session, pool);
  if (is_owner(user)) return user;
  if (!permissions::service::get_cashier_permissions(pool).screen_inventory) throw access_denied();
  return user;
}

User require_reports_access(const SessionState& session, db::Pool& pool) {
  User user = require_session_user(session, pool);
  if (is_owner(user)) return user;
  if (!permissions::service::get_cashier_permissions(pool).screen_reports) throw access_denied();
  return user;
}

void require_same_user(const SessionState& session, db::Pool& pool, const std::string& user_id) {
  User user = require_session_user(session, pool);
  if (user.id != user_id) throw access_denied();
}

void require_shift_owner(const SessionState& session, db::Pool& pool, const std::string& shift_id) {
  // The shift is looked up before the session is read: an unknown shift is NotFound even for nobody.
  std::string owner = owner_of(pool, "SELECT user_id FROM shifts WHERE id = ?", shift_id);
  require_same_user(session, pool, owner);
}

void require_sale_access(const SessionState& session, db::Pool& pool, const std::string& sale_id) {
  User user = require_session_user(session, pool);
  std::string owner =
      owner_of(pool, "SELECT sh.user_id FROM sales s JOIN shifts sh ON sh.id = s.shift_id WHERE s.id = ?", sale_id);
  if (owner == user.id) return;
  require_reports_access(session, pool);
}

}  // namespace varno::users::session
