// Command entries of returns: arguments, session checks, the handler's log line.
#pragma once

#include "cmd/command.h"

namespace varno::sales::handler {

void register_return_commands(cmd::Registry& registry);

}  // namespace varno::sales::handler
