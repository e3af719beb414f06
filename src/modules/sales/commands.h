// The sales module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::sales {

void register_commands(cmd::Registry& registry);

}  // namespace varno::sales
