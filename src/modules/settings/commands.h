// The settings module's entry for the command table.
#pragma once

#include "cmd/command.h"

namespace varno::settings {

void register_commands(cmd::Registry& registry);

}  // namespace varno::settings
