// The Unicode white-space trim over UTF-8 bytes.
#include "core/text.h"

namespace varno {

namespace {

unsigned char byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Length in bytes of the White_Space character that starts at i, or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  std::size_t left = s.size() - i;
  unsigned char b0 = byte_at(s, i);
  if (b0 == 0x20 || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  if (left >= 2 && b0 == 0xC2) {
    unsigned char b1 = byte_at(s, i + 1);
    return (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;  // U+0085, U+00A0
  }
  if (left < 3) return 0;
  unsigned char b1 = byte_at(s, i + 1), b2 = byte_at(s, i + 2);
  if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
  if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
  if (b0 != 0xE2) return 0;
  if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
  if (b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
  return 0;
}

// Length of the White_Space character that ends just before `end`, or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
  for (std::size_t n = 1; n <= 3 && n <= end; ++n)
    if (white_space_at(s.substr(0, end), end - n) == n) return n;
  return 0;
}

}  // namespace

std::string trim_white_space(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    std::size_t n = white_space_at(text.substr(0, end), begin);
    if (n == 0) break;
    begin += n;
  }
  while (end > begin) {
    std::size_t n = white_space_before(text.substr(begin), end - begin);
    if (n == 0) break;
    end -= n;
  }
  return std::string(text.substr(begin, end - begin));
}

std::optional<std::string> trim_to_optional(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = trim_white_space(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

}  // namespace varno
