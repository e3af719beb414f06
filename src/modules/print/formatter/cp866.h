// Text-mode encoding of receipt lines for the printer's own character generator (code table CP866).
// Only printable ASCII and the basic Cyrillic letters are sent as themselves; everything else is "?".
#pragma once

#include <string>
#include <string_view>

namespace varno::print::formatter {

// One byte per character of the UTF-8 line: printable ASCII unchanged, А..я, Ё and ё as their CP866 codes,
// control characters and every other character as "?".
std::string encode_cp866(std::string_view line);

}  // namespace varno::print::formatter
