// The users module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::users {

void register_commands(cmd::Registry& registry);

}  // namespace varno::users
