// The catalog module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::catalog {

void register_commands(cmd::Registry& registry);

}  // namespace varno::catalog
