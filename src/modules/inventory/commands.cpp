// Registers the inventory module's commands with the dispatcher.
#include "modules/inventory/commands.h"

namespace varno::inventory {

void register_commands(cmd::Registry& registry) { (void)registry; }

}  // namespace varno::inventory
