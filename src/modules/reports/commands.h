// The reports module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::reports {

void register_commands(cmd::Registry& registry);

}  // namespace varno::reports
