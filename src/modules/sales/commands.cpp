// Registers the sales module's commands with the dispatcher.
#include "modules/sales/commands.h"

namespace varno::sales {

void register_commands(cmd::Registry& registry) { (void)registry; }

}  // namespace varno::sales
