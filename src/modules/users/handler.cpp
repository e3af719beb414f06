// Users command entries. Login, first PIN set-up and logout go through the session writers; the owner's
// maintenance commands are guarded by require_owner_caller.
#include "modules/users/handler.h"

#include "cmd/json_array.h"
#include "core/log.h"
#include "core/text.h"
#include "modules/session/checks.h"
#include "modules/users/service.h"
#include "modules/users/session/login.h"

namespace varno::users::handler {

namespace {

// Passes command arguments that are already parsed to the users service or the session writers,
// and shapes what comes back as the command's answer. Login, first PIN set-up and logout work on
// the session in ctx.sess(). The four maintenance commands call require_owner_caller first, then
// log, then call the service, which checks no session itself. Errors leave as exceptions, so a
// returned answer means the call went through.
constexpr std::string_view kTarget = "varno_lib::modules::users::handler";

}  // namespace

cmd::Result get_login_info(const cmd::Context& ctx) { return service::login_info(ctx.pool()).to_json(); }

cmd::Result get_users(const cmd::Context& ctx) {
  log::debug(kTarget, "handler::get_users");
  return cmd::array_text(service::list_users(ctx.pool()));
}

cmd::Result authenticate(const cmd::Context& ctx, const std::string& user_id, const std::string& pin) {
  log::debug(kTarget, "handler::authenticate", {{"user_id", quoted_input(user_id)}});
  // The PIN goes to the session writer but not into the log fields above; keep it that way when
  // adding fields.
  return session::set_session_user(ctx.sess(), ctx.pool(), user_id, pin).to_json();
}

cmd::Result get_pin_lockout_remaining(const cmd::Context& ctx, const std::string& user_id) {
  log::debug(kTarget, "handler::get_pin_lockout_remaining", {{"user_id", quoted_input(user_id)}});
  // This read may also write: a deadline 1000 seconds ahead is answered as 300 and lowered in the
  // user's row. An unknown id answers 0, the same as a user who is not locked.
  return service::pin_lockout_remaining(ctx.pool(), user_id);
}

cmd::Result setup_initial_pin(const cmd::Context& ctx, const std::string& user_id, const std::string& new_pin) {
  log::debug(kTarget, "handler::setup_initial_pin", {{"user_id", quoted_input(user_id)}});
  return session::set_session_user_after_pin_setup(ctx.sess(), ctx.pool(), user_id, new_pin).to_json();
}

cmd::Result logout(const cmd::Context& ctx) {
  // Works on the session alone and needs no pool, so logging out does not depend on the database.
  session::clear_session(ctx.sess());
  return nullptr;
}

cmd::Result create_user(const cmd::Context& ctx, const std::string& caller_id, const std::string& name,
                        const std::string& role, const std::string& pin) {
  // The guard's result is not used, so it can refuse only by throwing. It must stay ahead of the
  // service call, or the row would be inserted before the caller is checked.
  varno::session::require_owner_caller(ctx.sess(), ctx.pool(), caller_id);
  log::debug(kTarget, "handler::create_user", {{"caller_id", quoted_input(caller_id)}, {"name", name}, {"role", role}});
  return service::create_user(ctx.pool(), name, role, pin).to_json();
}

cmd::Result update_user(const cmd::Context& ctx, const std::string& caller_id, const std::string& id,
                        const std::string& name, const std::string& role) {
  varno::session::require_owner_caller(ctx.sess(), ctx.pool(), caller_id);
  log::debug(kTarget, "handler::update_user", {{"caller_id", quoted_input(caller_id)}, {"user_id", quoted_input(id)}});
  return service::update_user(ctx.pool(), id, name, role).to_json();
}

cmd::Result delete_user(const cmd::Context& ctx, const std::string& caller_id, const std::string& id) {
  varno::session::require_owner_caller(ctx.sess(), ctx.pool(), caller_id);
  log::debug(kTarget, "handler::delete_user", {{"caller_id", quoted_input(caller_id)}, {"user_id", quoted_input(id)}});
  // Throws for an unknown id and for the last owner, so the null answer below means that a row was
  // deleted.
  service::delete_user(ctx.pool(), id);
  return nullptr;
}

cmd::Result change_pin(const cmd::Context& ctx, const std::string& caller_id, const std::string& id,
                       const std::string& new_pin) {
  varno::session::require_owner_caller(ctx.sess(), ctx.pool(), caller_id);
  log::debug(kTarget, "handler::change_pin", {{"caller_id", quoted_input(caller_id)}, {"user_id", quoted_input(id)}});
  // Asked again right before the PIN is written: the session may have changed meanwhile.
  try {
    varno::session::require_owner_caller(ctx.sess(), ctx.pool(), caller_id);
  } catch (const AppError& e) {
    // Only a refusal by the second check is logged here; one by the first leaves the function
    // before this block. The bare throw passes the same error on, so the caller sees no difference
    // between the two.
    log::warn(kTarget, "handler::change_pin owner authorization failed",
              {{"caller_id", quoted_input(caller_id)}, {"user_id", quoted_input(id)}, {"error", e.display()}});
    throw;
  }
  // Reached only after both checks pass. The service writes the new hash first and then clears the
  // lockout, as two separate statements.
  service::change_pin(ctx.pool(), id, new_pin);
  return nullptr;
}

}  // namespace varno::users::handler
