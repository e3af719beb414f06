// Registers the users module's commands with the dispatcher.
#include "modules/users/commands.h"

namespace varno::users {

void register_commands(cmd::Registry& registry) { (void)registry; }

}  // namespace varno::users
