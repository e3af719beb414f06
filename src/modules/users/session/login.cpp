// Session writers around the login and PIN set-up services.
#include "modules/users/session/login.h"

#include "core/log.h"
#include "modules/users/service.h"

namespace varno::users::session {

namespace {
constexpr std::string_view kTarget = "varno_lib::modules::users::session";
}

User set_session_user(cmd::SessionState& session, db::Pool& pool, const std::string& user_id, const std::string& pin) {
  // Held across the PIN check as well as both writes, so two logins can't interleave: otherwise a
  // slow attempt could clear the id that another had just stored.
  std::lock_guard serial(session.login_mutex);
  // A failed attempt leaves nobody logged in.
  session.set(std::nullopt);
  // An exception from here skips the second set, so the cleared session stays cleared.
  User user = service::authenticate(pool, user_id, pin);
  session.set(user.id);
  log::info(kTarget, "[FIX:session] authenticated", {{"user_id", user.id}});
  return user;
}

User set_session_user_after_pin_setup(cmd::SessionState& session, db::Pool& pool, const std::string& user_id,
                                      const std::string& new_pin) {
  std::lock_guard serial(session.login_mutex);
  // No clear comes before this call, so an exception leaves the previous id in place.
  User user = service::setup_initial_pin(pool, user_id, new_pin);
  session.set(user.id);
  log::info(kTarget, "[FIX:session] initial PIN configured", {{"user_id", user.id}});
  return user;
}

void clear_session(cmd::SessionState& session) {
  // A logout that arrives during a login waits, then clears the id that login stored.
  std::lock_guard serial(session.login_mutex);
  session.set(std::nullopt);
  log::info(kTarget, "[FIX:session] logged out");
}

}  // namespace varno::users::session
