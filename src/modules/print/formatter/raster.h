// Raster mode of the receipt: a TrueType font (parsed with FreeType), the receipt lines drawn into a gray
// image one glyph per character, and the image packed as ESC/POS "GS v 0" raster blocks.
// No layout decisions here: lines arrive ready.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varno::print::formatter {

using Bytes = std::vector<std::uint8_t>;

// A parsed font (face 0). Owns its file bytes for its lifetime.
class Font {
 public:
  // nullptr when the bytes do not parse as a font.
  static std::unique_ptr<Font> parse(Bytes bytes);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Sizes of the drawn text for an image of `width` dots and `columns` characters per line.
struct RasterMetrics {
  float scale;                // dots per font unit
  std::uint32_t line_height;  // dots from one baseline to the next
  std::uint32_t first_baseline;
};
// nullopt when the font has no usable size (no height, a scale that is not a positive finite number, or
// a line taller than the paper is wide); the receipt then prints as text.
std::optional<RasterMetrics> raster_metrics(const Font& font, std::uint32_t width, std::size_t columns);

// Row-major, top row first, one byte per dot: 255 white, 0 black.
struct GrayImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> dots;
};

// The lines drawn with the font: `lines.size() * line_height + 4` rows. nullopt as for raster_metrics.
std::optional<GrayImage> render_lines(const Font& font, const std::vector<std::string>& lines, std::uint32_t width,
                                      std::size_t columns);

// The most rows one GS v 0 command can carry (its height field has 16 bits).
inline constexpr std::uint32_t kMaxRasterRows = 65535;
// Appends the image as GS v 0 blocks of at most `max_rows` rows each (one block when it fits); a dot
// darker than 128 prints.
void append_raster(Bytes& out, const GrayImage& image, std::uint32_t max_rows = kMaxRasterRows);

}  // namespace varno::print::formatter
