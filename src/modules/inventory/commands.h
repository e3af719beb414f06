// The inventory module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::inventory {

void register_commands(cmd::Registry& registry);

}  // namespace varno::inventory
