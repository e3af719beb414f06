// The parked carts module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::parked {

void register_commands(cmd::Registry& registry);

}  // namespace varno::parked
