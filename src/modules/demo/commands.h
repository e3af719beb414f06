// The demo module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::demo {

void register_commands(cmd::Registry& registry);

}  // namespace varno::demo
