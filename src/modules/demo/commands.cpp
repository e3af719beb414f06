// Registers the demo module's commands with the dispatcher; each receives the application and the
// session state.
#include "modules/demo/commands.h"

#include "modules/demo/handler.h"

namespace varno::demo {

void register_commands(cmd::Registry& r) {
  r.add("check_first_launch", cmd::kAppSession, handler::check_first_launch);
  r.add("seed_demo_data", cmd::kAppSession, handler::seed_demo_data);
}

}  // namespace varno::demo
