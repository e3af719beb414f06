// Registers the shifts module's commands with the dispatcher.
#include "modules/shifts/commands.h"

#include "modules/shifts/handler.h"

namespace varno::shifts {

// Registers the three shift commands, each reading one id and passing it to the handler. Opening
// and looking up go by userId, closing goes by shiftId, and the handler checks that id against the
// session.
void register_commands(cmd::Registry& registry) {
  registry.add("open_shift", cmd::kAppSession,
               [](const cmd::Context& ctx, const cmd::Args& a) { return handler::open_shift(ctx, a.text("userId")); });
  registry.add("get_current_shift", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    return handler::get_current_shift(ctx, a.text("userId"));
  });
  registry.add("close_shift", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    return handler::close_shift(ctx, a.text("shiftId"));
  });
}

}  // namespace varno::shifts
