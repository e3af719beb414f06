// The receipt formatter's two stages: lay the receipt out as lines for the paper's columns, then render
// them as a raster image with the first readable font, or as CP866 text when it is not usable.
#include "modules/print/formatter/formatter.h"

#include <cstdio>

#include <fmt/format.h>

#include "core/log.h"
#include "modules/print/formatter/cp866.h"

namespace varno::print::formatter {

namespace {
constexpr std::string_view kTarget = "varno_lib::modules::print::formatter";

// The whole file, or nullopt when it cannot be read for any reason (missing, no access, a folder, I/O).
std::optional<Bytes> read_file(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  Bytes bytes;
  unsigned char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

}  // namespace

std::unique_ptr<Font> load_first_font(const std::vector<std::filesystem::path>& files) {
  for (const auto& path : files) {
    if (auto bytes = read_file(path)) return Font::parse(std::move(*bytes));
  }
  return nullptr;
}

Bytes format_receipt(const sales::SaleDetail& detail, const settings::StoreSettings& store, std::uint8_t paper_width,
                     const ReceiptOptions& options) {
  log::debug(kTarget, fmt::format("[FIX:receipt-decimal] format_receipt store_name={} paper_width={}",
                                  log::debug_quoted(store.store_name), static_cast<unsigned>(paper_width)));
  const std::size_t columns = receipt_columns(paper_width);
  const std::uint32_t width = columns == 32 ? 384 : 576;
  const std::vector<std::string> lines = build_receipt_lines(detail, store, columns, options.local_time);

  Bytes out = {0x1B, 0x40};
  std::optional<GrayImage> image;
  if (auto font = load_first_font(options.font_files)) image = render_lines(*font, lines, width, columns);
  if (image) {
    log::debug(kTarget, fmt::format("[print::formatter] using image rendering {}x{}", image->width, image->height));
    append_raster(out, *image);
  } else {
    log::debug(kTarget, "[print::formatter] using CP866 text-mode fallback");
    out.insert(out.end(), {0x1B, 0x74, 0x11});
    for (const auto& line : lines) {
      std::string encoded = encode_cp866(line);
      out.insert(out.end(), encoded.begin(), encoded.end());
      out.push_back(0x0A);
    }
  }
  out.insert(out.end(), {0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x41, 0x00});
  return out;
}

}  // namespace varno::print::formatter
