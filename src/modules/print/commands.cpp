// Registers the print module's commands with the dispatcher.
#include "modules/print/commands.h"

namespace varno::print {

void register_commands(cmd::Registry& registry) { (void)registry; }

}  // namespace varno::print
