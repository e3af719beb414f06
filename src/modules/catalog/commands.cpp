// Registers the catalog module's commands with the dispatcher.
#include "modules/catalog/commands.h"

namespace varno::catalog {

void register_commands(cmd::Registry& registry) { (void)registry; }

}  // namespace varno::catalog
