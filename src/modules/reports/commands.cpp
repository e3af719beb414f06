// Registers the reports module's commands with the dispatcher.
#include "modules/reports/commands.h"

namespace varno::reports {

void register_commands(cmd::Registry& registry) { (void)registry; }

}  // namespace varno::reports
