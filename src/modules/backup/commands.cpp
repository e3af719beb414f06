// Registers the backup module's commands with the dispatcher.
#include "modules/backup/commands.h"

namespace varno::backup {

void register_commands(cmd::Registry& registry) { (void)registry; }

}  // namespace varno::backup
