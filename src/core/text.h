// Text helpers the modules share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varno {

// Removes every character with the Unicode White_Space property from both ends of UTF-8 text (tab, line
// feed, vertical tab, form feed, carriage return, space, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000). Inner white space stays.
std::string trim_white_space(std::string_view text);
// Trimmed text, or none when the input is none or blank.
std::optional<std::string> trim_to_optional(const std::optional<std::string>& text);

}  // namespace varno
