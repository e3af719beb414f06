// The print module's entry for the command table.
#pragma once

#include "cmd/command.h"
#include "modules/print/fonts.h"
#include "modules/print/spooler.h"

namespace varno::print {

// The printing commands over the given spooler and receipt fonts (the system's, which the program's
// assembly passes).
void register_commands(cmd::Registry& registry, Spooler& spooler, FontSource& fonts);

}  // namespace varno::print
