// Drawing receipt lines with FreeType: glyph outlines are loaded unscaled (font units) and placed with our
// own scale and sub-dot offsets, so the geometry follows the receipt's rules rather than FreeType's sizing.
// Arithmetic is 32-bit float where the layout is defined that way.
#include "modules/print/formatter/raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include "modules/print/formatter/layout.h"

namespace varno::print::formatter {

struct Font::Impl {
  Bytes bytes;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<FT_CharMap> unicode_maps;

  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // The glyph of the first Unicode map that has the character; 0 (the missing glyph) when none has it.
  FT_UInt glyph_for(char32_t c) const {
    for (FT_CharMap map : unicode_maps) {
      if (FT_Set_Charmap(face, map) != 0) continue;
      if (FT_UInt g = FT_Get_Char_Index(face, c)) return g;
    }
    return 0;
  }

  // Horizontal advance in font units; 0 when the glyph has none.
  std::uint16_t advance(FT_UInt glyph) const {
    FT_Fixed adv = 0;
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &adv) != 0 || adv < 0) return 0;
    return static_cast<std::uint16_t>(std::min<FT_Fixed>(adv, 0xFFFF));
  }

  // The glyph's outline in font units, or nullptr when it has nothing to draw.
  FT_Outline* outline(FT_UInt glyph) const {
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return nullptr;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points <= 0 || slot->outline.n_contours <= 0)
      return nullptr;
    return &slot->outline;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::parse(Bytes bytes) {
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
  if (FT_New_Memory_Face(impl->library, impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()), 0, &impl->face) !=
      0) {
    impl->face = nullptr;
    return nullptr;
  }
  for (FT_Int i = 0; i < impl->face->num_charmaps; ++i)
    if (impl->face->charmaps[i]->encoding == FT_ENCODING_UNICODE) impl->unicode_maps.push_back(impl->face->charmaps[i]);
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

namespace {

// Float to integer with clamping to the integer's range; NaN gives 0.
std::uint32_t to_u32(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}
std::int64_t to_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// Draws one glyph whose pen position is (x, baseline y), darkening the image.
void draw_glyph(const Font::Impl& font, FT_UInt glyph, float s, float x, float y, GrayImage& img) {
  FT_Outline* outline = font.outline(glyph);
  if (!outline) return;
  FT_BBox box;
  FT_Outline_Get_CBox(outline, &box);  // unscaled load: font units

  const float tx = std::trunc(x);
  const float fx = x - tx;
  const std::int64_t left = to_i32(std::floor(static_cast<float>(box.xMin) * s + fx)) + to_i32(tx);
  const std::int64_t right = to_i32(std::ceil(static_cast<float>(box.xMax) * s + fx)) + to_i32(tx);
  const std::int64_t top = to_i32(std::floor(-(static_cast<float>(box.yMax) * s))) + to_i32(y);
  const std::int64_t bottom = to_i32(std::ceil(-(static_cast<float>(box.yMin) * s))) + to_i32(y);
  if (right <= left || bottom <= top) return;

  // Only the part of the glyph's box that lies on the image is rasterised; dots outside are dropped anyway,
  // and the coverage of a dot does not depend on where the bitmap is clipped.
  const std::int64_t wx0 = std::max<std::int64_t>(left, 0), wx1 = std::min<std::int64_t>(right, img.width);
  const std::int64_t wy0 = std::max<std::int64_t>(top, 0), wy1 = std::min<std::int64_t>(bottom, img.height);
  if (wx1 <= wx0 || wy1 <= wy0) return;
  const auto w = static_cast<unsigned>(wx1 - wx0), h = static_cast<unsigned>(wy1 - wy0);

  // Box coordinates (x right, y down) as the layout defines them, then shifted into the clipped window with
  // y up, which is how FreeType addresses a bitmap (origin at its lower left corner), in 26.6 fixed point.
  const float ox = x - static_cast<float>(left);
  const float oy = y - static_cast<float>(top);
  for (short i = 0; i < outline->n_points; ++i) {
    FT_Vector& p = outline->points[i];
    const float bx = static_cast<float>(p.x) * s + ox;
    const float by = oy - static_cast<float>(p.y) * s;
    const double wx = static_cast<double>(bx) + static_cast<double>(left - wx0);
    const double wy = static_cast<double>(wy1 - top) - static_cast<double>(by);
    p.x = static_cast<FT_Pos>(std::lround(wx * 64.0));
    p.y = static_cast<FT_Pos>(std::lround(wy * 64.0));
  }

  std::vector<unsigned char> coverage(static_cast<std::size_t>(w) * h, 0);
  FT_Bitmap bmp{};
  bmp.rows = h;
  bmp.width = w;
  bmp.pitch = static_cast<int>(w);
  bmp.buffer = coverage.data();
  bmp.num_grays = 256;
  bmp.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(font.library, outline, &bmp) != 0) return;

  for (unsigned r = 0; r < h; ++r) {
    std::uint8_t* row = img.dots.data() + static_cast<std::size_t>(wy0 + r) * img.width + wx0;
    const unsigned char* cov = coverage.data() + static_cast<std::size_t>(r) * w;
    for (unsigned c = 0; c < w; ++c) row[c] = static_cast<std::uint8_t>(row[c] > cov[c] ? row[c] - cov[c] : 0);
  }
}

}  // namespace

std::optional<RasterMetrics> raster_metrics(const Font& font, std::uint32_t width, std::size_t columns) {
  const auto& f = font.impl();
  if (!FT_IS_SCALABLE(f.face)) return std::nullopt;
  const float asc = static_cast<float>(f.face->ascender);
  const float desc = static_cast<float>(f.face->descender);
  const float hgt = asc - desc;
  if (!(hgt > 0.0f)) return std::nullopt;

  const float adv_m = static_cast<float>(f.advance(f.glyph_for(U'M')));
  const float mref = (20.0f / hgt) * adv_m;
  const float px = mref > 0.0f ? ((static_cast<float>(width) / static_cast<float>(columns)) * 20.0f) / mref : 20.0f;
  const float s = px / hgt;
  if (!std::isfinite(s) || !(s > 0.0f)) return std::nullopt;

  const std::uint32_t text_height = to_u32(std::ceil(asc * s - desc * s));
  if (text_height < 1 || text_height > width) return std::nullopt;
  return RasterMetrics{s, text_height + 2, to_u32(std::ceil(asc * s))};
}

std::optional<GrayImage> render_lines(const Font& font, const std::vector<std::string>& lines, std::uint32_t width,
                                      std::size_t columns) {
  auto m = raster_metrics(font, width, columns);
  if (!m) return std::nullopt;
  const auto& f = font.impl();
  GrayImage img;
  img.width = width;
  img.height = static_cast<std::uint32_t>(lines.size()) * m->line_height + 4;
  img.dots.assign(static_cast<std::size_t>(img.width) * img.height, 255);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float y = static_cast<float>(static_cast<std::uint32_t>(i) * m->line_height + m->first_baseline);
    float x = 2.0f;
    for (char32_t c : decode_utf8(lines[i])) {
      const FT_UInt g = f.glyph_for(c);
      const float next = x + m->scale * static_cast<float>(f.advance(g));
      draw_glyph(f, g, m->scale, x, y, img);
      x = next;
    }
  }
  return img;
}

void append_raster(Bytes& out, const GrayImage& image, std::uint32_t max_rows) {
  if (max_rows == 0) max_rows = kMaxRasterRows;
  const std::uint32_t row_bytes = image.width / 8;
  std::uint32_t row = 0;
  do {
    const std::uint32_t rows = std::min(max_rows, image.height - row);
    out.insert(out.end(), {0x1D, 0x76, 0x30, 0x00, static_cast<std::uint8_t>(row_bytes & 0xFF),
                           static_cast<std::uint8_t>(row_bytes >> 8), static_cast<std::uint8_t>(rows & 0xFF),
                           static_cast<std::uint8_t>((rows >> 8) & 0xFF)});
    for (std::uint32_t r = row; r < row + rows; ++r) {
      const std::uint8_t* dots = image.dots.data() + static_cast<std::size_t>(r) * image.width;
      for (std::uint32_t b = 0; b < row_bytes; ++b) {
        std::uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (dots[b * 8 + bit] < 128) byte |= static_cast<std::uint8_t>(0x80 >> bit);
        out.push_back(byte);
      }
    }
    row += rows;
  } while (row < image.height);
}

}  // namespace varno::print::formatter
