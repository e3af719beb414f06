// format_receipt: one sale's detail, the store's requisites and the paper width in, the complete ESC/POS
// byte stream of the customer receipt out. It never fails: without a usable font it prints CP866 text.
// It reads no database and does not talk to printers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "modules/print/formatter/layout.h"
#include "modules/print/formatter/raster.h"
#include "modules/sales/records.h"
#include "modules/settings/records.h"

namespace varno::print::formatter {

struct ReceiptOptions {
  // Tried in order until one can be read; that one alone decides raster (it parses and has a usable size)
  // or text mode. The printing commands pass the system's (print::FontSource); none means text mode.
  std::vector<std::filesystem::path> font_files;
  LocalTimeFn local_time = system_local_time;
};

// ESC @, then the raster image (GS v 0) or ESC t 17 and the CP866 lines, then three line feeds and a cut.
Bytes format_receipt(const sales::SaleDetail& detail, const settings::StoreSettings& store, std::uint8_t paper_width,
                     const ReceiptOptions& options = {});

// The first font file that can be read, parsed; nullptr when none can be read or that one does not parse.
std::unique_ptr<Font> load_first_font(const std::vector<std::filesystem::path>& files);

}  // namespace varno::print::formatter
