// A TrueType font built in memory for tests: chosen ascender and descender, rectangular glyphs, a format 4
// character map. Small enough that the dots it draws can be worked out by hand.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace varno::test {

struct TinyGlyph {
  std::uint16_t advance = 0;
  std::vector<std::array<std::int16_t, 4>> rects;  // x_min, y_min, x_max, y_max in font units
};

class TinyFontWriter {
 public:
  void u16(std::uint16_t v) {
    b_.push_back(static_cast<char>(v >> 8));
    b_.push_back(static_cast<char>(v & 0xFF));
  }
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v >> 16));
    u16(static_cast<std::uint16_t>(v & 0xFFFF));
  }
  void pad4() {
    while (b_.size() % 4) b_.push_back(0);
  }
  std::string& bytes() { return b_; }

 private:
  std::string b_;
};

// glyphs[0] is the missing glyph; cmap maps characters (BMP only) to glyph indices.
inline std::string tiny_font(std::int16_t ascender, std::int16_t descender, const std::vector<TinyGlyph>& glyphs,
                             std::vector<std::pair<char32_t, std::uint16_t>> cmap) {
  const auto n = static_cast<std::uint16_t>(glyphs.size());
  std::vector<std::pair<std::string, std::string>> tables;  // tag, data (sorted by tag below)

  // glyf + loca (long offsets)
  TinyFontWriter glyf, loca;
  std::uint16_t max_points = 0, max_contours = 0;
  for (const auto& g : glyphs) {
    loca.u32(static_cast<std::uint32_t>(glyf.bytes().size()));
    if (g.rects.empty()) continue;
    std::int16_t x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
    for (const auto& r : g.rects) {
      x0 = std::min(x0, r[0]), y0 = std::min(y0, r[1]), x1 = std::max(x1, r[2]), y1 = std::max(y1, r[3]);
    }
    glyf.i16(static_cast<std::int16_t>(g.rects.size()));
    glyf.i16(x0), glyf.i16(y0), glyf.i16(x1), glyf.i16(y1);
    for (std::size_t c = 0; c < g.rects.size(); ++c) glyf.u16(static_cast<std::uint16_t>(c * 4 + 3));
    glyf.u16(0);  // no instructions
    std::vector<std::pair<int, int>> pts;
    for (const auto& r : g.rects) {  // clockwise
      pts.insert(pts.end(), {{r[0], r[1]}, {r[0], r[3]}, {r[2], r[3]}, {r[2], r[1]}});
    }
    for (std::size_t i = 0; i < pts.size(); ++i) glyf.bytes().push_back(0x01);  // on curve, 16-bit deltas
    int px = 0, py = 0;
    for (auto& p : pts) glyf.i16(static_cast<std::int16_t>(p.first - px)), px = p.first;
    for (auto& p : pts) glyf.i16(static_cast<std::int16_t>(p.second - py)), py = p.second;
    glyf.pad4();
    max_points = std::max<std::uint16_t>(max_points, static_cast<std::uint16_t>(pts.size()));
    max_contours = std::max<std::uint16_t>(max_contours, static_cast<std::uint16_t>(g.rects.size()));
  }
  loca.u32(static_cast<std::uint32_t>(glyf.bytes().size()));

  TinyFontWriter head;
  head.u32(0x00010000), head.u32(0x00010000), head.u32(0), head.u32(0x5F0F3CF5);
  head.u16(0x000B), head.u16(1000);
  for (int i = 0; i < 4; ++i) head.u32(0);  // created, modified
  head.i16(0), head.i16(descender), head.i16(1000), head.i16(ascender);
  head.u16(0), head.u16(8), head.i16(2), head.i16(1), head.i16(0);

  std::uint16_t adv_max = 0;
  for (const auto& g : glyphs) adv_max = std::max(adv_max, g.advance);
  TinyFontWriter hhea;
  hhea.u32(0x00010000), hhea.i16(ascender), hhea.i16(descender), hhea.i16(0), hhea.u16(adv_max);
  hhea.i16(0), hhea.i16(0), hhea.i16(static_cast<std::int16_t>(adv_max)), hhea.i16(1), hhea.i16(0), hhea.i16(0);
  for (int i = 0; i < 4; ++i) hhea.i16(0);
  hhea.i16(0), hhea.u16(n);

  TinyFontWriter maxp;
  maxp.u32(0x00010000), maxp.u16(n), maxp.u16(max_points), maxp.u16(max_contours), maxp.u16(0), maxp.u16(0);
  maxp.u16(2);
  for (int i = 0; i < 8; ++i) maxp.u16(0);

  TinyFontWriter hmtx;
  for (const auto& g : glyphs) {  // left side bearing = x_min, as in any well-made font
    std::int16_t lsb = 0;
    if (!g.rects.empty()) {
      lsb = 32767;
      for (const auto& r : g.rects) lsb = std::min(lsb, r[0]);
    }
    hmtx.u16(g.advance), hmtx.i16(lsb);
  }

  // cmap: one format 4 subtable (Windows, Unicode BMP), one segment per character plus the final one.
  std::sort(cmap.begin(), cmap.end());
  cmap.push_back({0xFFFF, 0});
  const auto segs = static_cast<std::uint16_t>(cmap.size());
  TinyFontWriter sub;
  sub.u16(4), sub.u16(static_cast<std::uint16_t>(16 + segs * 8)), sub.u16(0), sub.u16(segs * 2);
  std::uint16_t range = 1, selector = 0;
  while (range * 2 <= segs) range *= 2, ++selector;
  sub.u16(range * 2), sub.u16(selector), sub.u16(segs * 2 - range * 2);
  for (auto& [c, g] : cmap) sub.u16(static_cast<std::uint16_t>(c));
  sub.u16(0);
  for (auto& [c, g] : cmap) sub.u16(static_cast<std::uint16_t>(c));
  for (auto& [c, g] : cmap) sub.u16(c == 0xFFFF ? 1 : static_cast<std::uint16_t>(g - c));
  for (std::size_t i = 0; i < cmap.size(); ++i) sub.u16(0);
  TinyFontWriter cmap_t;
  cmap_t.u16(0), cmap_t.u16(1), cmap_t.u16(3), cmap_t.u16(1), cmap_t.u32(12);
  cmap_t.bytes() += sub.bytes();

  tables = {{"cmap", cmap_t.bytes()}, {"glyf", glyf.bytes()}, {"head", head.bytes()}, {"hhea", hhea.bytes()},
            {"hmtx", hmtx.bytes()},   {"loca", loca.bytes()}, {"maxp", maxp.bytes()}};

  TinyFontWriter out;
  const auto count = static_cast<std::uint16_t>(tables.size());
  out.u32(0x00010000), out.u16(count), out.u16(64), out.u16(2), out.u16(count * 16 - 64);
  std::uint32_t offset = 12 + 16u * count;
  for (auto& [tag, data] : tables) {
    out.bytes() += tag;
    out.u32(0), out.u32(offset), out.u32(static_cast<std::uint32_t>(data.size()));
    offset += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
  }
  for (auto& [tag, data] : tables) {
    out.bytes() += data;
    out.pad4();
  }
  return out.bytes();
}

// The font of the worked example: ascender 800, descender -200, every advance 600. "M" (glyph 1) is the
// block (100,0)-(500,700); the missing glyph (0) the block (200,0)-(400,350); the space (2) draws nothing.
inline std::string example_font(std::int16_t ascender = 800, std::int16_t descender = -200) {
  return tiny_font(ascender, descender,
                   {TinyGlyph{600, {{200, 0, 400, 350}}}, TinyGlyph{600, {{100, 0, 500, 700}}}, TinyGlyph{600, {}}},
                   {{U'M', 1}, {U' ', 2}});
}

}  // namespace varno::test
