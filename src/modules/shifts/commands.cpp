// Registers the shifts module's commands with the dispatcher.
#include "modules/shifts/commands.h"

namespace varno::shifts {

void register_commands(cmd::Registry& registry) { (void)registry; }

}  // namespace varno::shifts
