// Registers the demo module's commands with the dispatcher; neither reads a payload key.
#include "modules/demo/commands.h"

#include "modules/demo/handler.h"

namespace varno::demo {

void register_commands(cmd::Registry& r) {
  r.add("check_first_launch", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::check_first_launch(ctx); });
  r.add("seed_demo_data", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::seed_demo_data(ctx); });
}

}  // namespace varno::demo
