// Row identifiers: 26-character ULIDs (48-bit milliseconds + 80 random bits, Crockford base32), monotonic
// within a millisecond so that ids sort in the order they were made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varno {

std::string new_ulid();
// For tests: the id a given millisecond and 80-bit random part spell.
std::string ulid_text(std::uint64_t millis, std::uint16_t rand_hi, std::uint64_t rand_lo);
// Whether `text` is a ULID as new_ulid writes it: 26 upper-case Crockford base32 characters, the first at
// most "7" (128 bits).
bool is_ulid_text(std::string_view text);

}  // namespace varno
