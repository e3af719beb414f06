// Registers the settings module's commands with the dispatcher.
#include "modules/settings/commands.h"

#include "modules/settings/handler.h"

namespace varno::settings {

// Binds five command names to lambdas that pull the arguments out of the call and hand them to the
// handler, where the session checks run. The store and POS commands are registered with
// kAppSession; get_time_zone is registered with kNone, and its lambda uses neither the context nor
// the arguments.
void register_commands(cmd::Registry& registry) {
  registry.add("get_store_settings", cmd::kAppSession,
               [](const cmd::Context& ctx, const cmd::Args&) { return handler::get_store_settings(ctx); });
  registry.add("update_store_settings", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    // Reading into locals fixes the order, callerId before settings; inside a single argument list
    // C++ would leave that order open.
    auto caller_id = a.text("callerId");
    auto s = a.get<StoreSettings>("settings", &StoreSettings::from_json);
    return handler::update_store_settings(ctx, caller_id, s);
  });
  registry.add("get_pos_settings", cmd::kAppSession,
               [](const cmd::Context& ctx, const cmd::Args&) { return handler::get_pos_settings(ctx); });
  registry.add("update_pos_settings", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    return handler::update_pos_settings(ctx, a.flag("blockZeroStock"));
  });
  registry.add("get_time_zone", cmd::kNone,
               [](const cmd::Context&, const cmd::Args&) { return handler::get_time_zone(); });
}

}  // namespace varno::settings
