// The shifts module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::shifts {

void register_commands(cmd::Registry& registry);

}  // namespace varno::shifts
