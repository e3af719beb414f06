// Exact decimal numbers for money, prices, costs and quantities: a 96-bit magnitude with 0..28
// fraction digits, a sign, checked arithmetic and explicit rounding. No binary floating point.
// Not a general big-number type: values beyond 2^96 - 1 units of their scale are overflows.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varno {

// How a value is rounded when fraction digits are dropped. "Midpoint" modes differ only on an
// exact half; the other modes look at any non-zero remainder. Directions are judged on the value
// (ToNegativeInfinity moves -1.5 to -2, ToZero moves it to -1).
enum class RoundingMode {
  MidpointNearestEven,   // half to the even neighbour: 0.125 -> 0.12, 0.135 -> 0.14
  MidpointAwayFromZero,  // half away from zero: 0.125 -> 0.13, -0.125 -> -0.13
  MidpointTowardZero,    // half toward zero: 0.125 -> 0.12
  ToZero,                // truncate
  AwayFromZero,          // any remainder moves away from zero
  ToNegativeInfinity,    // floor
  ToPositiveInfinity,    // ceiling
};

// Value = (-1)^negative * magnitude / 10^scale, magnitude <= 2^96 - 1, scale 0..28.
// The scale is part of the value's identity for text (12.50 prints "12.50") but not for
// comparison (12.50 == 12.5). A zero is never negative: "-0" cannot be produced.
class Decimal {
 public:
  static constexpr std::uint32_t kMaxScale = 28;

  Decimal() = default;  // 0, scale 0

  static Decimal from_int(std::int64_t value);
  // nullopt when the magnitude exceeds 2^96 - 1 or the scale exceeds 28.
  static std::optional<Decimal> from_parts(unsigned __int128 magnitude, bool negative, std::uint32_t scale);
  // The largest representable value, 79228162514264337593543950335 (2^96 - 1 at scale 0).
  static Decimal max_value();

  // The standard text parser. The whole text is the number (callers trim if they want to):
  // at most one leading '+' or '-', then decimal digits with at most one '.', which may stand
  // first or last ("5." and ".5" are fine); '_' after the first digit is skipped ("1_000");
  // no exponent, no comma, no blanks. The scale is the count of fraction digits typed
  // ("12.50" has scale 2). Fraction digits beyond 28 places or beyond the 96-bit magnitude are
  // dropped, rounding half away from zero; an integer part that does not fit fails.
  static std::optional<Decimal> parse(std::string_view text);
  // The same, giving a short English reason on failure (for logs only).
  static std::optional<Decimal> parse(std::string_view text, std::string& error);

  // Plain text: "-" for negative values, the integer digits (a single 0 when none), and for
  // scale n > 0 a point and exactly n fraction digits, trailing zeros kept. Never "-0".
  std::string to_string() const;
  // Rounded to dp places with mode, then written with exactly dp fraction digits
  // (1500 -> "1500.00", -0.004 -> "0.00" at dp 2 half away from zero).
  std::string to_fixed_string(std::uint32_t dp, RoundingMode mode) const;

  std::uint32_t scale() const { return scale_; }
  bool is_zero() const { return lo_ == 0 && hi_ == 0; }
  bool is_negative() const { return negative_; }
  unsigned __int128 magnitude() const;

  // Exact results with these scales, nullopt on overflow:
  // - add/sub: the larger scale of the two (1.50 + -0.5 = 1.00); a zero operand gives the other
  //   operand unchanged, its scale included (0 + 2.50 = 2.50, 0.00 + 5 = 5). A sum that needs more
  //   than 96 bits at that scale is rounded to fewer places (half away from zero).
  // - mul: the sum of the scales (3.5 * 120.00 = 420.000); a zero factor gives 0 (scale 0).
  //   A product beyond 28 places or 96 bits loses as many places as needed (half away from zero).
  // - div: nullopt also for a zero divisor. An exact quotient takes the smallest scale that holds
  //   it but not below (dividend scale - divisor scale) and not below 0 (88.00 / 8 = 11.00,
  //   1 / 0.5 = 2); a quotient that does not end is carried to as many places as fit, at most 28,
  //   the last one rounded half to even (1 / 3 = 0.3333333333333333333333333333). 0 / x = 0.
  std::optional<Decimal> checked_add(const Decimal& other) const;
  std::optional<Decimal> checked_sub(const Decimal& other) const;
  std::optional<Decimal> checked_mul(const Decimal& other) const;
  std::optional<Decimal> checked_div(const Decimal& other) const;
  // The exact product rounded once to dp places with mode (a product with dp or fewer places is kept
  // as it is); nullopt when that does not fit. Unlike checked_mul followed by round_dp, a product
  // beyond 28 places is not rounded twice (0.5 * 0.0099999999999999999999999999 is 0.00 at dp 2).
  std::optional<Decimal> checked_mul_round(const Decimal& other, std::uint32_t dp, RoundingMode mode) const;

  // Rounded to dp places; a value with dp or fewer places is returned unchanged (not padded).
  Decimal round_dp(std::uint32_t dp, RoundingMode mode = RoundingMode::MidpointNearestEven) const;
  // Trailing fraction zeros removed: 2.500 -> 2.5, 7.00 -> 7, -0.00 -> 0.
  Decimal normalize() const;
  Decimal abs() const;
  Decimal negated() const;  // keeps the scale; a zero stays unsigned

  // The value as a whole number, when it is one (5.00 gives 5) and fits in 64 bits.
  std::optional<std::int64_t> to_i64() const;

  // By value, whatever the scales: 1.0 == 1, -0.00 == 0.
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b);

 private:
  Decimal(unsigned __int128 magnitude, bool negative, std::uint32_t scale);

  std::uint64_t lo_ = 0;    // magnitude bits 0..63
  std::uint32_t hi_ = 0;    // magnitude bits 64..95
  std::uint8_t scale_ = 0;  // 0..28
  bool negative_ = false;   // never true for a zero magnitude
};

}  // namespace varno
