// Registers the users module's commands with the dispatcher; keys are read in the registry's order.
#include "modules/users/commands.h"

#include "modules/users/handler.h"

namespace varno::users {

// Connects the user and login commands to their handler functions, with each lambda doing no more
// than reading arguments and forwarding them. The second value of each entry follows what the
// handler is given to work with: kApp for lookups, kAppSession for signing in and for changes to
// users, kSession for logout. Commands with several arguments read them into locals first, which
// fixes the order in which they are read.
void register_commands(cmd::Registry& r) {
  r.add("get_login_info", cmd::kApp,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::get_login_info(ctx); });
  r.add("get_users", cmd::kApp, [](const cmd::Context& ctx, const cmd::Args&) { return handler::get_users(ctx); });
  r.add("authenticate", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto user_id = a.text("userId");
    auto pin = a.text("pin");
    return handler::authenticate(ctx, user_id, pin);
  });
  r.add("get_pin_lockout_remaining", cmd::kApp, [](const cmd::Context& ctx, const cmd::Args& a) {
    return handler::get_pin_lockout_remaining(ctx, a.text("userId"));
  });
  // Unlike change_pin, this command takes no callerId, so the handler gets only the user and the
  // new PIN.
  r.add("setup_initial_pin", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto user_id = a.text("userId");
    auto new_pin = a.text("newPin");
    return handler::setup_initial_pin(ctx, user_id, new_pin);
  });
  // The one entry here registered with kSession alone.
  r.add("logout", cmd::kSession, [](const cmd::Context& ctx, const cmd::Args&) { return handler::logout(ctx); });
  r.add("create_user", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto caller_id = a.text("callerId");
    auto name = a.text("name");
    auto role = a.text("role");
    auto pin = a.text("pin");
    // All four are strings, so the compiler will not notice a swap; keep the handler's parameter
    // order.
    return handler::create_user(ctx, caller_id, name, role, pin);
  });
  // Carries no PIN; a new one goes through change_pin.
  r.add("update_user", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto caller_id = a.text("callerId");
    auto id = a.text("id");
    auto name = a.text("name");
    auto role = a.text("role");
    return handler::update_user(ctx, caller_id, id, name, role);
  });
  r.add("delete_user", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    // callerId and id are separate arguments of the same type, and exchanging them would still
    // compile, so the caller must stay first.
    auto caller_id = a.text("callerId");
    auto id = a.text("id");
    return handler::delete_user(ctx, caller_id, id);
  });
  r.add("change_pin", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto caller_id = a.text("callerId");
    auto id = a.text("id");
    auto new_pin = a.text("newPin");
    return handler::change_pin(ctx, caller_id, id, new_pin);
  });
}

}  // namespace varno::users
