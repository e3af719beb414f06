// The print module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::print {

void register_commands(cmd::Registry& registry);

}  // namespace varno::print
