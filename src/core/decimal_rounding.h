// What Decimal's arithmetic and its text parser share: the bound of the 96-bit magnitude and the rounding of
// dropped digits. Internal to core/decimal.cpp and core/decimal_text.cpp.
#pragma once

#include "core/decimal.h"

namespace varno::decimal_rounding {

using u128 = unsigned __int128;

inline constexpr u128 kMax96 = (u128{1} << 96) - 1;

// What was dropped below the last kept digit, relative to one unit of that digit.
enum class Dropped { Nothing, BelowHalf, Half, AboveHalf };

Dropped classify(int first_dropped_digit, bool rest_nonzero);
// Whether the truncated magnitude moves up by one unit.
bool rounds_up(RoundingMode mode, bool negative, bool odd, Dropped d);

}  // namespace varno::decimal_rounding
