// Registers the settings module's commands with the dispatcher.
#include "modules/settings/commands.h"

namespace varno::settings {

void register_commands(cmd::Registry& registry) { (void)registry; }

}  // namespace varno::settings
