// The session checks. Each copies the session's user id (the read lock is held only for the copy), then
// looks the user up; nothing here holds a session lock across a query or changes the session.
#include "modules/session/checks.h"

#include "core/log.h"
#include "db/error.h"
#include "modules/session/queries.h"
#include "modules/session/service.h"

namespace varno::session {

namespace {

constexpr std::string_view kTarget = "varno_lib::modules::users::session";

// The owner a lookup found, or the NotFound "Record not found" of a missing row.
std::string found_owner(std::optional<std::string> owner) {
  if (!owner) throw db::from_db_error(db::DbError::no_row());
  return std::move(*owner);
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
  if (!service::get_cashier_permissions(pool).screen_inventory) throw access_denied();
  return user;
}

User require_reports_access(const SessionState& session, db::Pool& pool) {
  User user = require_session_user(session, pool);
  if (is_owner(user)) return user;
  if (!service::get_cashier_permissions(pool).screen_reports) throw access_denied();
  return user;
}

void require_same_user(const SessionState& session, db::Pool& pool, const std::string& user_id) {
  User user = require_session_user(session, pool);
  if (user.id != user_id) throw access_denied();
}

void require_shift_owner(const SessionState& session, db::Pool& pool, const std::string& shift_id) {
  // The shift is looked up before the session is read: an unknown shift is NotFound even for nobody.
  std::string owner = found_owner(queries::shift_user_id(pool, shift_id));
  require_same_user(session, pool, owner);
}

void require_sale_access(const SessionState& session, db::Pool& pool, const std::string& sale_id) {
  User user = require_session_user(session, pool);
  std::string owner = found_owner(queries::sale_shift_user_id(pool, sale_id));
  if (owner == user.id) return;
  require_reports_access(session, pool);
}

}  // namespace varno::session
