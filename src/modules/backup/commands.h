// The backup module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::backup {

void register_commands(cmd::Registry& registry);

}  // namespace varno::backup
