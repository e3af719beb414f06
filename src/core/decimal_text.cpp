// Decimal's text form: the standard parser and the plain and fixed-place writers.
#include "core/decimal.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/decimal_rounding.h"

namespace varno {

using namespace decimal_rounding;

std::optional<Decimal> Decimal::parse(std::string_view text) {
  std::string ignored;
  return parse(text, ignored);
}

std::optional<Decimal> Decimal::parse(std::string_view text, std::string& error) {
  auto fail = [&error](const char* why) -> std::optional<Decimal> {
    error = std::string("Invalid decimal: ") + why;
    return std::nullopt;
  };
  if (text.empty()) return fail("empty");
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  // The texts the program stores ("1250.00", "-3", "0.125"): digits and at most one point, at most 19 digits
  // in all, so the magnitude fits in 64 bits and nothing is dropped or rounded. The general path below would
  // give the same value and scale; anything else (an underscore, a second point, more digits) goes there.
  {
    std::uint64_t m = 0;
    std::size_t count = 0, fraction = 0;
    bool seen_point = false, plain = true;
    for (std::size_t j = i; j < text.size(); ++j) {
      const char c = text[j];
      if (c >= '0' && c <= '9') {
        m = m * 10 + static_cast<unsigned>(c - '0');
        ++count;
        if (seen_point) ++fraction;
      } else if (c == '.' && !seen_point) {
        seen_point = true;
      } else {
        plain = false;
        break;
      }
      if (count > 19) {
        plain = false;
        break;
      }
    }
    if (plain && count > 0) return Decimal(m, negative, static_cast<std::uint32_t>(fraction));
  }
  std::string digits;  // significant digits, leading zeros left out
  std::size_t fraction_digits = 0;
  bool point = false;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      any_digit = true;
      if (!digits.empty() || c != '0') digits.push_back(c);
      if (point) ++fraction_digits;
    } else if (c == '.') {
      if (point) return fail("two decimal points");
      point = true;
    } else if (c != '_' || !any_digit) {
      return fail("unknown character");
    }
  }
  if (!any_digit) return fail("no digits");

  // value = digits / 10^fraction_digits; drop trailing digits until 28 places and 96 bits hold.
  const std::size_t n = digits.size();
  constexpr std::size_t kPlaces = Decimal::kMaxScale;
  std::size_t drop = fraction_digits > kPlaces ? fraction_digits - kPlaces : 0;
  for (;;) {
    if (drop > fraction_digits) return fail("overflow from too many digits");
    const std::size_t keep = n > drop ? n - drop : 0;
    if (keep > 29) {  // 30 digits never fit in 96 bits
      drop += keep - 29;
      continue;
    }
    u128 m = 0;
    for (std::size_t d = 0; d < keep; ++d) m = m * 10 + static_cast<unsigned>(digits[d] - '0');
    if (m > kMax96) {
      ++drop;
      continue;
    }
    int first = 0;
    bool rest = false;
    if (drop > 0) {
      if (n >= drop) {  // the first dropped digit is digits[keep]
        first = digits[keep] - '0';
        rest = digits.find_first_not_of('0', keep + 1) != std::string::npos;
      } else {  // the dropped part starts with zeros the text had before its first digit
        rest = n > 0;
      }
    }
    if (rounds_up(RoundingMode::MidpointAwayFromZero, negative, (m & 1) != 0, classify(first, rest))) {
      ++m;
    }
    if (m > kMax96) {
      ++drop;
      continue;
    }
    return Decimal(m, negative, static_cast<std::uint32_t>(fraction_digits - drop));
  }
}

std::string Decimal::to_string() const {
  std::string digits;
  for (u128 m = magnitude(); m != 0; m /= 10) digits.push_back(static_cast<char>('0' + m % 10));
  digits.resize(std::max<std::size_t>(digits.size(), scale_ + 1u), '0');
  std::reverse(digits.begin(), digits.end());
  if (scale_ > 0) digits.insert(digits.end() - scale_, '.');
  if (negative_) digits.insert(digits.begin(), '-');
  return digits;
}

std::string Decimal::to_fixed_string(std::uint32_t dp, RoundingMode mode) const {
  Decimal r = round_dp(dp, mode);
  std::string s = r.to_string();
  if (r.scale_ < dp) {
    if (r.scale_ == 0) s.push_back('.');
    s.append(dp - r.scale_, '0');
  }
  return s;
}

}  // namespace varno
