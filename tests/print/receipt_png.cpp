// receipt_png: writes what the printer would print for a sample receipt, as receipt-58.png and
// receipt-80.png in the given folder, so that a person can look at the raster (Kazakh letters, ₸, layout).
// The pictures are decoded from format_receipt's own ESC/POS stream, one PNG pixel per printed dot.
// Usage: receipt_png OUTPUT_FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modules/print/formatter/formatter.h"
#include "platform/system_fonts.h"

namespace {

namespace f = varno::print::formatter;

std::uint32_t crc32(const std::string& data) {
  static std::uint32_t table[256] = {};
  if (!table[1])
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void put32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type) + data;
  png += body;
  put32(png, crc32(body));
}

// An 8-bit gray PNG; the image data is zlib with stored (uncompressed) blocks, so no library is needed.
std::string gray_png(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& gray) {
  std::string raw;
  for (std::uint32_t y = 0; y < h; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(gray.data() + static_cast<std::size_t>(y) * w), w);
  }
  std::string z = "\x78\x01";
  for (std::size_t i = 0; i < raw.size() || i == 0; i += 65535) {
    std::size_t n = std::min<std::size_t>(65535, raw.size() - i);
    z += static_cast<char>(i + n >= raw.size() ? 1 : 0);
    z += static_cast<char>(n & 0xFF), z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF), z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, i, n);
  }
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  put32(z, (b << 16) | a);

  std::string ihdr;
  put32(ihdr, w), put32(ihdr, h);
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, gray, deflate, no filter, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

// The printed dots of every GS v 0 block in the stream, stacked; false when the stream is not raster.
bool decode_raster(const f::Bytes& s, std::uint32_t& w, std::uint32_t& h, std::vector<std::uint8_t>& gray) {
  std::size_t i = 2;  // after ESC @
  w = h = 0;
  while (i + 8 <= s.size() && s[i] == 0x1D && s[i + 1] == 0x76 && s[i + 2] == 0x30) {
    const std::uint32_t row_bytes = s[i + 4] | (s[i + 5] << 8), rows = s[i + 6] | (s[i + 7] << 8);
    i += 8;
    w = row_bytes * 8;
    for (std::uint32_t r = 0; r < rows; ++r, i += row_bytes)
      for (std::uint32_t x = 0; x < w; ++x) gray.push_back(s[i + x / 8] & (0x80 >> (x % 8)) ? 0 : 255);
    h += rows;
  }
  return h > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: receipt_png OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);

  varno::sales::SaleDetail d;
  d.sale = {"01SALE", "01SHIFT", "4650", "2025-03-01T14:05:09Z", false, "completed"};
  d.lines = {
      {"L1", "01SALE", "P1", "Молоко 3,2% «Сүт»", "л", "2.000", "450", "900", std::string("4870001234567")},
      {"L2", "01SALE", "P2", "Құрт, ірімшік, өрік, ұн, үй, һ, ғ, ң, ә, і", "кг", "0.500", "3500", "1750", std::nullopt},
      {"L3", "01SALE", "P3", "Очень длинное название товара для чека", "шт", "10", "200", "2000", std::nullopt}};
  d.payments = {{"A", "01SALE", "PM1", "Наличные ₸", "4000", "5000"}, {"B", "01SALE", "PM2", "Kaspi QR", "650", ""}};
  const varno::settings::StoreSettings store{"ТОО «Жұлдыз» Әлем", "Алматы, ул. Абая 10, Қазақстан", "123456789012",
                                             "+7 701 555 0101"};
  for (std::uint8_t paper : {std::uint8_t{58}, std::uint8_t{80}}) {
    f::Bytes stream = f::format_receipt(d, store, paper, {varno::platform::receipt_font_files()});
    std::uint32_t w, h;
    std::vector<std::uint8_t> gray;
    if (!decode_raster(stream, w, h, gray)) {
      std::fprintf(stderr, "no usable receipt font: the receipt printed as CP866 text (fonts folder %s)\n",
                   varno::platform::fonts_folder().c_str());
      return 1;
    }
    const auto path = out / ("receipt-" + std::to_string(paper) + ".png");
    std::ofstream(path, std::ios::binary) << gray_png(w, h, gray);
    std::printf("%s: %ux%u dots\n", path.c_str(), w, h);
  }
  return 0;
}
