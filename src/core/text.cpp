// The Unicode white-space trim over UTF-8 bytes, and the cut of outside text that an error quotes.
#include "core/text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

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

// The code points that do not show: White_Space and the categories Zs, Cc and Cf (Unicode 15.1), in order.
struct Range {
  char32_t first, last;
};
constexpr Range kInvisible[] = {
    {0x0000, 0x0020},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x1680, 0x1680},
    {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
    {0x3000, 0x3000},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool is_invisible(char32_t c) {
  auto it = std::upper_bound(std::begin(kInvisible), std::end(kInvisible), c,
                             [](char32_t v, const Range& r) { return v < r.first; });
  return it != std::begin(kInvisible) && c <= std::prev(it)->last;
}

// The code point that starts at s[i] and its length in bytes; none for a byte that does not start a valid
// UTF-8 sequence (overlong forms and surrogates included).
std::optional<std::pair<char32_t, std::size_t>> code_point_at(std::string_view s, std::size_t i) {
  unsigned char b0 = byte_at(s, i);
  if (b0 < 0x80) return std::pair<char32_t, std::size_t>{b0, 1};
  std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (n == 0 || b0 > 0xF4 || s.size() - i < n) return std::nullopt;
  char32_t c = b0 & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    unsigned char b = byte_at(s, i + k);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return std::pair<char32_t, std::size_t>{c, n};
}

}  // namespace

bool has_visible_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto cp = code_point_at(text, i);
    if (!cp || !is_invisible(cp->first)) return true;
    i += cp->second;
  }
  return false;
}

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

namespace {

constexpr std::string_view kCutMark = "…";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the code point that starts at s[i]: a byte outside a valid sequence is one of its own.
std::size_t code_point_length(std::string_view s, std::size_t i) {
  auto cp = code_point_at(s, i);
  return cp ? cp->second : 1;
}

// Where the code point that ends at `end` (> 0) starts: a valid sequence ending there, else the byte
// before it. The same cut as reading from the start gives: a valid sequence holds one leading byte only.
std::size_t code_point_before(std::string_view s, std::size_t end) {
  for (std::size_t n = 2; n <= 4 && n <= end; ++n) {
    auto cp = code_point_at(s.substr(0, end), end - n);
    if (cp && cp->second == n) return end - n;
  }
  return end - 1;
}

// The text with each byte outside a valid sequence shown as U+FFFD.
void append_shown(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = code_point_length(text, i);
    if (n == 1 && static_cast<unsigned char>(text[i]) >= 0x80)
      out.append(kReplacement);
    else
      out.append(text.substr(i, n));
    i += n;
  }
}

}  // namespace

std::string quoted_input(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size() && seen < kQuotedInputCodePoints; ++seen)
    end += code_point_length(text, end);
  std::string out;
  append_shown(out, text.substr(0, end));
  if (end < text.size()) out.append(kCutMark);
  return out;
}

std::string quoted_path(std::string_view path) {
  std::size_t begin = path.size();
  for (std::size_t seen = 0; begin > 0 && seen < kQuotedInputCodePoints; ++seen) begin = code_point_before(path, begin);
  std::string out(begin > 0 ? kCutMark : std::string_view());
  append_shown(out, path.substr(begin));
  return out;
}

}  // namespace varno
