// Arithmetic and rounding of Decimal (its text form is decimal_text.cpp). Intermediate results (aligned
// sums, full products) are held in a small 192-bit integer and brought back into 96 bits by one rounding
// step, so no operation ever wraps or rounds twice.
#include "core/decimal.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "core/decimal_rounding.h"

namespace varno {

namespace decimal_rounding {

Dropped classify(int first_dropped_digit, bool rest_nonzero) {
  if (first_dropped_digit == 0 && !rest_nonzero) return Dropped::Nothing;
  if (first_dropped_digit < 5) return Dropped::BelowHalf;
  if (first_dropped_digit == 5 && !rest_nonzero) return Dropped::Half;
  return Dropped::AboveHalf;
}

// Whether the truncated magnitude moves up by one unit.
bool rounds_up(RoundingMode mode, bool negative, bool odd, Dropped d) {
  if (d == Dropped::Nothing) return false;
  switch (mode) {
    case RoundingMode::MidpointNearestEven: return d == Dropped::AboveHalf || (d == Dropped::Half && odd);
    case RoundingMode::MidpointAwayFromZero: return d != Dropped::BelowHalf;
    case RoundingMode::MidpointTowardZero: return d == Dropped::AboveHalf;
    case RoundingMode::ToZero: return false;
    case RoundingMode::AwayFromZero: return true;
    case RoundingMode::ToNegativeInfinity: return negative;
    case RoundingMode::ToPositiveInfinity: return !negative;
  }
  return false;
}

}  // namespace decimal_rounding

namespace {

using namespace decimal_rounding;

constexpr int kScaleLimit = static_cast<int>(Decimal::kMaxScale);

// Unsigned 192-bit integer, just the operations the decimal needs. Limbs are little-endian.
struct U192 {
  std::array<std::uint64_t, 3> limb{};

  static U192 of(u128 v) { return U192{{static_cast<std::uint64_t>(v), static_cast<std::uint64_t>(v >> 64), 0}}; }
  bool is_zero() const { return (limb[0] | limb[1] | limb[2]) == 0; }
  bool fits96() const { return limb[2] == 0 && (limb[1] >> 32) == 0; }
  u128 low128() const { return (u128{limb[1]} << 64) | limb[0]; }

  // Callers keep the product below 2^192 (a 96-bit value times at most 10^28, or 96 x 96 bits).
  void mul_small(std::uint64_t m) {
    u128 carry = 0;
    for (auto& l : limb) {
      u128 t = u128{l} * m + carry;
      l = static_cast<std::uint64_t>(t);
      carry = t >> 64;
    }
  }
  void add(const U192& o) {
    u128 carry = 0;
    for (std::size_t i = 0; i < limb.size(); ++i) {
      u128 t = u128{limb[i]} + o.limb[i] + carry;
      limb[i] = static_cast<std::uint64_t>(t);
      carry = t >> 64;
    }
  }
  void sub(const U192& o) {  // requires *this >= o
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < limb.size(); ++i) {
      u128 t = u128{limb[i]} - o.limb[i] - borrow;
      limb[i] = static_cast<std::uint64_t>(t);
      borrow = (t >> 64) != 0 ? 1 : 0;
    }
  }
  // Divides by d and answers the remainder.
  std::uint32_t divmod_small(std::uint32_t d) {
    u128 rem = 0;
    for (std::size_t i = limb.size(); i-- > 0;) {
      u128 cur = (rem << 64) | limb[i];
      limb[i] = static_cast<std::uint64_t>(cur / d);
      rem = cur % d;
    }
    return static_cast<std::uint32_t>(rem);
  }
  friend std::strong_ordering operator<=>(const U192& a, const U192& b) {
    for (std::size_t i = a.limb.size(); i-- > 0;) {
      if (a.limb[i] != b.limb[i]) return a.limb[i] <=> b.limb[i];
    }
    return std::strong_ordering::equal;
  }
};

U192 times_pow10(u128 v, int exp) {
  U192 r = U192::of(v);
  for (; exp >= 19; exp -= 19) r.mul_small(10'000'000'000'000'000'000ULL);
  std::uint64_t p = 1;
  for (; exp > 0; --exp) p *= 10;
  r.mul_small(p);
  return r;
}

// Drops the last k digits of v and rounds; the result has 96 bits or nothing is returned.
std::optional<u128> drop_digits(U192 v, int k, RoundingMode mode, bool negative) {
  int first = 0;
  bool rest = false;
  for (int i = 0; i < k; ++i) {
    rest = rest || first != 0;
    first = static_cast<int>(v.divmod_small(10));
  }
  if (!v.fits96()) return std::nullopt;
  u128 m = v.low128();
  if (rounds_up(mode, negative, (m & 1) != 0, classify(first, rest))) ++m;
  if (m > kMax96) return std::nullopt;
  return m;
}

// The exact product of two 96-bit magnitudes: a * b = a * b_lo + (a * b_hi) << 64, with b_hi below 2^32
// so a * b_hi fits in 128 bits.
U192 wide_product(u128 a, u128 b) {
  U192 product = U192::of(a);
  product.mul_small(static_cast<std::uint64_t>(b));
  const u128 high = a * static_cast<std::uint64_t>(b >> 64);
  product.add(U192{{0, static_cast<std::uint64_t>(high), static_cast<std::uint64_t>(high >> 64)}});
  return product;
}

// The one place a Decimal is built from a wide result: as few places dropped as needed for
// 96 bits and 28 places, rounding once; nullopt when even the integer part does not fit.
std::optional<Decimal> fit(const U192& v, int scale, bool negative, RoundingMode mode) {
  for (int k = std::max(0, scale - kScaleLimit); k <= scale; ++k) {
    if (auto m = drop_digits(v, k, mode, negative)) {
      return Decimal::from_parts(*m, negative, static_cast<std::uint32_t>(scale - k));
    }
  }
  return std::nullopt;
}

}  // namespace

Decimal::Decimal(u128 magnitude, bool negative, std::uint32_t scale)
    : lo_(static_cast<std::uint64_t>(magnitude)),
      hi_(static_cast<std::uint32_t>(magnitude >> 64)),
      scale_(static_cast<std::uint8_t>(scale)),
      negative_(negative && magnitude != 0) {}

u128 Decimal::magnitude() const { return (u128{hi_} << 64) | lo_; }

Decimal Decimal::from_int(std::int64_t value) {
  auto mag = static_cast<std::uint64_t>(value);
  if (value < 0) mag = ~mag + 1;  // also right for the most negative value
  return Decimal(mag, value < 0, 0);
}

std::optional<Decimal> Decimal::from_parts(u128 magnitude, bool negative, std::uint32_t scale) {
  if (magnitude > kMax96 || scale > kMaxScale) return std::nullopt;
  return Decimal(magnitude, negative, scale);
}

Decimal Decimal::max_value() { return Decimal(kMax96, false, 0); }

std::optional<Decimal> Decimal::checked_add(const Decimal& other) const {
  // A zero term leaves the other exactly as it is, its scale included.
  if (is_zero()) return other;
  if (other.is_zero()) return *this;
  const int scale = std::max(scale_, other.scale_);
  // Most sums (a report's, a sale's) have terms of nearly one scale: brought to it in 128 bits, where
  // 2^96 * 10^9 * 2 still fits, the exact sum needs no rounding when it fits in 96 bits. Else the wide path.
  if (const int diff = std::abs(static_cast<int>(scale_) - static_cast<int>(other.scale_)); diff <= 9) {
    static constexpr std::uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
    u128 a = magnitude(), b = other.magnitude();
    (scale_ < other.scale_ ? a : b) *= kPow10[diff];
    const bool same_sign = negative_ == other.negative_;
    const u128 m = same_sign ? a + b : (a >= b ? a - b : b - a);
    if (m <= kMax96)
      return Decimal(m, same_sign || a >= b ? negative_ : other.negative_, static_cast<std::uint32_t>(scale));
  }
  U192 a = times_pow10(magnitude(), scale - scale_);
  U192 b = times_pow10(other.magnitude(), scale - other.scale_);
  bool negative = negative_;
  if (negative_ == other.negative_) {
    a.add(b);
  } else if (a >= b) {
    a.sub(b);
  } else {
    b.sub(a);
    a = b;
    negative = other.negative_;
  }
  return fit(a, scale, negative, RoundingMode::MidpointAwayFromZero);
}

std::optional<Decimal> Decimal::checked_sub(const Decimal& other) const { return checked_add(other.negated()); }

std::optional<Decimal> Decimal::checked_mul(const Decimal& other) const {
  if (is_zero() || other.is_zero()) return Decimal();
  const U192 product = wide_product(magnitude(), other.magnitude());
  return fit(product, scale_ + other.scale_, negative_ != other.negative_, RoundingMode::MidpointAwayFromZero);
}

std::optional<Decimal> Decimal::checked_mul_round(const Decimal& other, std::uint32_t dp, RoundingMode mode) const {
  const int scale = static_cast<int>(scale_ + other.scale_);
  if (scale <= static_cast<int>(dp)) return checked_mul(other);
  if (is_zero() || other.is_zero()) return Decimal();
  const bool negative = negative_ != other.negative_;
  auto m = drop_digits(wide_product(magnitude(), other.magnitude()), scale - static_cast<int>(dp), mode, negative);
  if (!m) return std::nullopt;
  return Decimal(*m, negative, dp);
}

std::optional<Decimal> Decimal::checked_div(const Decimal& other) const {
  if (other.is_zero()) return std::nullopt;
  if (is_zero()) return Decimal();
  const bool negative = negative_ != other.negative_;
  const u128 b = other.magnitude();
  u128 q = magnitude() / b;
  u128 r = magnitude() % b;
  int scale = static_cast<int>(scale_) - static_cast<int>(other.scale_);
  // Long division one digit at a time: up to scale 0 at least, then while a remainder is left,
  // the magnitude stays in 96 bits and the scale within 28. r < b < 2^96, so r * 10 fits.
  while (scale < 0 || (r != 0 && scale < kScaleLimit)) {
    const u128 r10 = r * 10;
    const u128 digit = r10 / b;
    if (q > (kMax96 - digit) / 10) {
      if (scale < 0) return std::nullopt;  // the integer part does not fit
      break;
    }
    q = q * 10 + digit;
    r = r10 % b;
    ++scale;
  }
  if (r != 0) {
    const u128 twice = r * 2;
    const Dropped d = twice < b ? Dropped::BelowHalf : twice == b ? Dropped::Half : Dropped::AboveHalf;
    if (rounds_up(RoundingMode::MidpointNearestEven, negative, (q & 1) != 0, d)) ++q;
    if (q > kMax96) {
      // q was 2^96 - 1 with more than half a unit left: one place less, which rounds up.
      if (scale == 0) return std::nullopt;
      q = q / 10 + 1;
      --scale;
    }
  }
  return Decimal(q, negative, static_cast<std::uint32_t>(scale));
}

Decimal Decimal::round_dp(std::uint32_t dp, RoundingMode mode) const {
  if (dp >= scale_) return *this;
  // Dropping at least one digit always leaves room for the rounding step.
  u128 m = *drop_digits(U192::of(magnitude()), static_cast<int>(scale_ - dp), mode, negative_);
  return Decimal(m, negative_, dp);
}

Decimal Decimal::normalize() const {
  u128 m = magnitude();
  std::uint32_t s = scale_;
  while (s > 0 && m % 10 == 0) {
    m /= 10;
    --s;
  }
  return Decimal(m, negative_, s);
}

Decimal Decimal::abs() const { return Decimal(magnitude(), false, scale_); }

Decimal Decimal::negated() const { return Decimal(magnitude(), !negative_, scale_); }

std::optional<std::int64_t> Decimal::to_i64() const {
  const Decimal whole = normalize();
  if (whole.scale_ != 0) return std::nullopt;
  const u128 m = whole.magnitude();
  constexpr auto kMaxPositive = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
  if (m > kMaxPositive + (negative_ ? 1 : 0)) return std::nullopt;
  const auto bits = static_cast<std::uint64_t>(m);
  return static_cast<std::int64_t>(negative_ ? ~bits + 1 : bits);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  if (a.negative_ != b.negative_) {
    return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  const int scale = std::max(a.scale_, b.scale_);
  const auto by_magnitude =
      times_pow10(a.magnitude(), scale - a.scale_) <=> times_pow10(b.magnitude(), scale - b.scale_);
  return a.negative_ ? 0 <=> by_magnitude : by_magnitude;
}

bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

}  // namespace varno
