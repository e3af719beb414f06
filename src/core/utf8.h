// Checking UTF-8: text from outside (a request line, an environment variable, a file) is looked at before
// anything treats it as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varno {

// The length of the longest prefix of `text` that is valid UTF-8: text.size() when all of it is. Overlong
// forms, surrogates and values past U+10FFFF are not UTF-8.
std::size_t valid_utf8_prefix(std::string_view text);

inline bool is_valid_utf8(std::string_view text) { return valid_utf8_prefix(text) == text.size(); }

// The text with each byte that is not part of valid UTF-8 replaced by U+FFFD: a path of the file system,
// which may hold any bytes, as text for an answer.
std::string lossy_utf8(std::string_view text);

}  // namespace varno
