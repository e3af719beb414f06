// The printing commands' entries: list the spooler's printers, and print one sale's receipt on the
// printer named exactly by `port`. Registered by commands.cpp.
#pragma once

#include "cmd/command.h"
#include "modules/print/fonts.h"
#include "modules/print/spooler.h"

namespace varno::print::handler {

// Both over the spooler the commands were registered with; the receipt in the fonts they were given.
cmd::Result list_printers(const cmd::Context& ctx, Spooler& spooler);
cmd::Result print_escpos_receipt(const cmd::Context& ctx, const cmd::Args& args, Spooler& spooler, FontSource& fonts);

}  // namespace varno::print::handler
