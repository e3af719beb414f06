// Text helpers the modules share.
#pragma once

#include <cstddef>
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
// True when the UTF-8 text holds a character that shows: anything but the White_Space characters above and
// the characters of the categories Zs, Cc and Cf (controls and the invisible format characters such as
// U+200B ZERO WIDTH SPACE, U+00AD SOFT HYPHEN, U+2060 WORD JOINER and U+FEFF). What every name check asks. A
// byte that is not part of valid UTF-8 counts as shown: it is not one of those characters.
bool has_visible_character(std::string_view text);

// How much of a text from outside an error text quotes, so that a field of megabytes never comes back
// whole in an answer or a log line.
inline constexpr std::size_t kQuotedInputCodePoints = 200;
// The text's first kQuotedInputCodePoints code points, then "…" when it had more: cut at a code point,
// before anything escapes it. A byte that is not part of a valid UTF-8 sequence counts as one code point and
// is shown as U+FFFD, so the answer is always UTF-8 (an answer or a log line that carries it keeps it).
std::string quoted_input(std::string_view text);
// A path's last kQuotedInputCodePoints code points, after "…" when it had more: its end names the file.
// Counted and shown as quoted_input does (a folder's name may be any bytes).
std::string quoted_path(std::string_view path);

}  // namespace varno
