// Registers the demo module's commands with the dispatcher.
#include "modules/demo/commands.h"

namespace varno::demo {

void register_commands(cmd::Registry& registry) { (void)registry; }

}  // namespace varno::demo
