// The permissions module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::permissions {

void register_commands(cmd::Registry& registry);

}  // namespace varno::permissions
