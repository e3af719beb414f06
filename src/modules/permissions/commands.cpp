// Registers the permissions module's commands with the dispatcher.
#include "modules/permissions/commands.h"

namespace varno::permissions {

void register_commands(cmd::Registry& registry) { (void)registry; }

}  // namespace varno::permissions
