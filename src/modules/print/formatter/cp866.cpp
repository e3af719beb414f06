// CP866 for the receipt's text mode. Control characters become "?" too, so text from a sale (a name with
// a line break or an ESC) can never act as a printer command.
#include "modules/print/formatter/cp866.h"

#include "modules/print/formatter/layout.h"

namespace varno::print::formatter {

namespace {
char cp866_byte(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c >= 0x0410 && c <= 0x043F) return static_cast<char>(0x80 + (c - 0x0410));  // А..п
  if (c >= 0x0440 && c <= 0x044F) return static_cast<char>(0xE0 + (c - 0x0440));  // р..я
  if (c == 0x0401) return static_cast<char>(0xF0);                                // Ё
  if (c == 0x0451) return static_cast<char>(0xF1);                                // ё
  return '?';
}
}  // namespace

std::string encode_cp866(std::string_view line) {
  std::string out;
  for (char32_t c : decode_utf8(line)) out += cp866_byte(c);
  return out;
}

}  // namespace varno::print::formatter
