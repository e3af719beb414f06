// The printing commands' entries: list the spooler's printers, and print one sale's receipt on the
// printer named exactly by `port`. Registered by commands.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cmd/command.h"
#include "modules/print/fonts.h"
#include "modules/print/spooler.h"
#include "modules/sales/records.h"

namespace varno::print::handler {

// Both over the spooler the commands were registered with; the receipt in the fonts they were given.
cmd::Result list_printers(const cmd::Context& ctx, Spooler& spooler);
// `paper_width` absent prints for 80 mm paper.
cmd::Result print_escpos_receipt(const cmd::Context& ctx, const std::string& port,
                                 const std::optional<std::uint8_t>& paper_width, const sales::SaleDetail& detail,
                                 Spooler& spooler, FontSource& fonts);

}  // namespace varno::print::handler
