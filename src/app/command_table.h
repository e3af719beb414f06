// The table of every command the front end can call, filled by the modules; the dispatcher runs it.
#pragma once

#include "cmd/command.h"

namespace varno {

const cmd::Registry& command_registry();

}  // namespace varno
