// Decimal: parser, text form, checked arithmetic, rounding modes and comparison, each as a table
// of named cases. Amounts are written as text on both sides so a failure shows the exact digits.
#include "core/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace varno {
namespace {

constexpr const char* kMax = "79228162514264337593543950335";  // 2^96 - 1
constexpr const char* kFail = nullptr;                         // parse or operation fails

Decimal dec(const char* text) {
  auto d = Decimal::parse(text);
  EXPECT_TRUE(d.has_value()) << "fixture text does not parse: " << text;
  return d.value_or(Decimal());
}

std::string text_of(const std::optional<Decimal>& d) { return d ? d->to_string() : "<none>"; }
std::string text_of(const char* expected) { return expected ? expected : "<none>"; }

TEST(DecimalTest, ParsesTheTextForms) {
  struct Case {
    const char* name;
    const char* input;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"integer", "150", "150"},
      {"trailing zeros keep the scale", "150.50", "150.50"},
      {"three places", "10.500", "10.500"},
      {"plus sign", "+5", "5"},
      {"negative", "-2.500", "-2.500"},
      {"leading zeros", "007", "7"},
      {"leading zeros with fraction", "007.50", "7.50"},
      {"point first", ".5", "0.5"},
      {"point first negative", "-.5", "-0.5"},
      {"point last", "5.", "5"},
      {"underscore separator", "1_000", "1000"},
      {"underscores anywhere after a digit", "1__0_.5_0_", "10.50"},
      {"minus zero is unsigned", "-0.00", "0.00"},
      {"minus zero without places", "-0", "0"},
      {"nineteen digits", "9999999999999999999", "9999999999999999999"},
      {"nineteen digits with places", "-123456789.0123456789", "-123456789.0123456789"},
      {"twenty digits, beyond 64 bits", "18446744073709551616", "18446744073709551616"},
      {"twenty digits with places", "1844674407.3709551616", "1844674407.3709551616"},
      {"many leading zeros", "000000000000000000000000000000000001", "1"},
      {"largest value", kMax, kMax},
      {"largest negative value", "-79228162514264337593543950335", "-79228162514264337593543950335"},
      {"28 places", "0.1234567890123456789012345678", "0.1234567890123456789012345678"},
      {"29th place rounds half away from zero", "0.12345678901234567890123456785", "0.1234567890123456789012345679"},
      {"29th place below half", "0.12345678901234567890123456784", "0.1234567890123456789012345678"},
      {"tiny half rounds up to one unit", "0.00000000000000000000000000005", "0.0000000000000000000000000001"},
      {"tiny negative half", "-0.00000000000000000000000000005", "-0.0000000000000000000000000001"},
      {"below the last place rounds to zero", "-0.000000000000000000000000000049", "0.0000000000000000000000000000"},
      {"places dropped to fit 96 bits", "9.2345678901234567890123456789", "9.234567890123456789012345679"},
      {"fraction dropped beside the largest integer", "79228162514264337593543950335.4", kMax},
      {"rounding carries into one place less", "7922816251426433759354395033.55", "7922816251426433759354395034"},
      {"integer part beyond 96 bits", "79228162514264337593543950336", kFail},
      {"fraction rounds the integer part out of range", "79228162514264337593543950335.5", kFail},
      {"thirty integer digits", "100000000000000000000000000000", kFail},
      {"empty", "", kFail},
      {"sign only", "-", kFail},
      {"plus only", "+", kFail},
      {"point only", ".", kFail},
      {"sign and point", "-.", kFail},
      {"two signs", "+-1", kFail},
      {"underscore first", "_1", kFail},
      {"underscore before any digit", "._5", kFail},
      {"second point", "1.2.3", kFail},
      {"comma", "12,50", kFail},
      {"exponent", "1e3", kFail},
      {"leading blank", " 5", kFail},
      {"trailing blank", "5 ", kFail},
      {"inner blank", "1 000", kFail},
      {"word", "abc", kFail},
      {"junk after dropped places", "0.000000000000000000000000000001x", kFail},
  };
  for (const auto& c : cases) {
    std::string error;
    auto parsed = Decimal::parse(c.input, error);
    EXPECT_EQ(text_of(parsed), text_of(c.expected)) << c.name << ": \"" << c.input << "\"";
    if (!c.expected) {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
}

TEST(DecimalTest, WritesTextForms) {
  struct Case {
    const char* name;
    std::string actual;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"default is zero", Decimal().to_string(), "0"},
      {"parts with scale", Decimal::from_parts(1250, false, 2)->to_string(), "12.50"},
      {"small fraction", Decimal::from_parts(1, false, 4)->to_string(), "0.0001"},
      {"negative integer", Decimal::from_int(-3).to_string(), "-3"},
      {"negative zero parts", Decimal::from_parts(0, true, 2)->to_string(), "0.00"},
      {"negated zero", dec("0.00").negated().to_string(), "0.00"},
      {"negated keeps scale", dec("2.50").negated().to_string(), "-2.50"},
      {"abs", dec("-2.50").abs().to_string(), "2.50"},
      {"smallest int64", Decimal::from_int(std::numeric_limits<std::int64_t>::min()).to_string(),
       "-9223372036854775808"},
      {"max value", Decimal::max_value().to_string(), kMax},
      {"fixed pads", dec("1500").to_fixed_string(2, RoundingMode::MidpointAwayFromZero), "1500.00"},
      {"fixed pads one place", dec("2.5").to_fixed_string(2, RoundingMode::MidpointAwayFromZero), "2.50"},
      {"fixed rounds half away", dec("0.125").to_fixed_string(2, RoundingMode::MidpointAwayFromZero), "0.13"},
      {"fixed rounds negative half away", dec("-0.125").to_fixed_string(2, RoundingMode::MidpointAwayFromZero),
       "-0.13"},
      {"fixed rounded to zero has no sign", dec("-0.004").to_fixed_string(2, RoundingMode::MidpointAwayFromZero),
       "0.00"},
      {"fixed beyond the 96-bit range", Decimal::max_value().to_fixed_string(2, RoundingMode::MidpointAwayFromZero),
       "79228162514264337593543950335.00"},
      {"normalize drops zeros", dec("2.000").normalize().to_string(), "2"},
      {"normalize keeps digits", dec("0.500").normalize().to_string(), "0.5"},
      {"normalize negative", dec("-2.50").normalize().to_string(), "-2.5"},
      {"normalize integer", dec("1500").normalize().to_string(), "1500"},
      {"normalize minus zero", dec("-0.00").normalize().to_string(), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;

  EXPECT_FALSE(Decimal::from_parts((static_cast<unsigned __int128>(1) << 96), false, 0));
  EXPECT_FALSE(Decimal::from_parts(1, false, 29));
  EXPECT_FALSE(Decimal::from_parts(0, true, 2)->is_negative());
}

TEST(DecimalTest, CheckedArithmetic) {
  enum class Op { Add, Sub, Mul, Div };
  struct Case {
    const char* name;
    Op op;
    const char* a;
    const char* b;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"sum keeps the larger scale", Op::Add, "1.50", "-0.5", "1.00"},
      {"stock 10 - 2.5", Op::Add, "10", "-2.5", "7.5"},
      {"stock then - 0.50", Op::Add, "7.5", "-0.50", "7.00"},
      {"money sum", Op::Add, "100.50", "20", "120.50"},
      {"cash sum", Op::Add, "1000.00", "250.5", "1250.50"},
      {"zero term gives the other unchanged", Op::Add, "0", "2.50", "2.50"},
      {"zero term with places gives the other unchanged", Op::Add, "0.00", "5", "5"},
      {"sum to zero is unsigned", Op::Add, "-1.5", "1.5", "0.0"},
      {"sum beyond 96 bits loses a place", Op::Add, "1.0000000000000000000000000001", "7",
       "8.000000000000000000000000000"},
      {"fraction dropped beside the largest value", Op::Add, kMax, "0.4", kMax},
      {"overflow by rounding", Op::Add, kMax, "0.5", kFail},
      {"overflow of two largest values", Op::Add, kMax, kMax, kFail},
      {"overflow by one", Op::Add, kMax, "1", kFail},
      {"sum reaching the largest value", Op::Add, "79228162514264337593543950334", "1", kMax},
      {"terms nine places apart", Op::Add, "0.000000001", "5", "5.000000001"},
      {"terms ten places apart", Op::Add, "-0.0000000001", "-5", "-5.0000000001"},
      {"two negative terms", Op::Add, "-1.25", "-0.5", "-1.75"},
      {"the larger negative term gives the sign", Op::Add, "2.5", "-3.75", "-1.25"},
      {"the larger positive term gives the sign", Op::Add, "-2.5", "3.75", "1.25"},
      {"zero minus a value", Op::Sub, "0", "2.50", "-2.50"},
      {"difference", Op::Sub, "5", "7.25", "-2.25"},
      {"negative overflow", Op::Sub, "-79228162514264337593543950335", "1", kFail},
      {"product adds the scales", Op::Mul, "3.5", "120.00", "420.000"},
      {"zero factor gives plain zero", Op::Mul, "12.50", "0.00", "0"},
      {"line 3 x 0.333", Op::Mul, "3", "0.333", "0.999"},
      {"negative product", Op::Mul, "-2", "1.5", "-3.0"},
      {"percent of a third", Op::Mul, "0.3333333333333333333333333333", "100", "33.333333333333333333333333330"},
      {"beyond 28 places rounds half away", Op::Mul, "0.00000000000005", "0.000000000000001",
       "0.0000000000000000000000000001"},
      {"beyond 28 places rounds to zero", Op::Mul, "0.0000000000000001", "-0.0000000000000001",
       "0.0000000000000000000000000000"},
      {"largest value times a tenth", Op::Mul, kMax, "0.1", "7922816251426433759354395033.5"},
      {"product overflow", Op::Mul, kMax, "2", kFail},
      {"large product overflow", Op::Mul, kMax, kMax, kFail},
      {"average 1600 / 15", Op::Div, "1600", "15", "106.66666666666666666666666667"},
      {"exact quotient keeps the dividend's places", Op::Div, "88.00", "8", "11.00"},
      {"one third", Op::Div, "1", "3", "0.3333333333333333333333333333"},
      {"two thirds", Op::Div, "2", "3", "0.6666666666666666666666666667"},
      {"negative third", Op::Div, "-1", "3", "-0.3333333333333333333333333333"},
      {"quotient not below scale 0", Op::Div, "1", "0.5", "2"},
      {"quotient of quarter", Op::Div, "10", "0.25", "40"},
      {"price 9315 / 100", Op::Div, "9315", "100", "93.15"},
      {"price 9310 / 100", Op::Div, "9310", "100", "93.1"},
      {"whole quotient", Op::Div, "60", "4", "15"},
      {"zero dividend", Op::Div, "0.00", "5", "0"},
      {"half a unit at the last place goes to even", Op::Div, "0.0000000000000000000000000001", "2",
       "0.0000000000000000000000000000"},
      {"one and a half units go to even", Op::Div, "0.0000000000000000000000000003", "2",
       "0.0000000000000000000000000002"},
      {"division by zero", Op::Div, "1", "0.00", kFail},
      {"quotient overflow", Op::Div, kMax, "0.1", kFail},
  };
  for (const auto& c : cases) {
    const Decimal a = dec(c.a);
    const Decimal b = dec(c.b);
    std::optional<Decimal> r;
    switch (c.op) {
      case Op::Add: r = a.checked_add(b); break;
      case Op::Sub: r = a.checked_sub(b); break;
      case Op::Mul: r = a.checked_mul(b); break;
      case Op::Div: r = a.checked_div(b); break;
    }
    EXPECT_EQ(text_of(r), text_of(c.expected)) << c.name << ": " << c.a << ", " << c.b;
    if (r && r->is_zero()) {
      EXPECT_FALSE(r->is_negative()) << c.name;
    }
  }
}

// Line totals: the exact product rounded once, never first to 28 places and then again.
TEST(DecimalTest, MultipliesAndRoundsOnce) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"below half after 28 places stays down", "0.5", "0.0099999999999999999999999999", "0.00"},
      {"above half rounds up", "0.5", "0.0100000000000000000000000001", "0.01"},
      {"exact half goes away from zero", "3", "0.335", "1.01"},
      {"negative half goes away from zero", "-3", "0.335", "-1.01"},
      {"few places are kept as they are", "2", "1.5", "3.0"},
      {"zero factor", "0.000", "12.3456", "0"},
      {"largest value at two places", "79228162514264337593543950.335", "1", "79228162514264337593543950.34"},
      {"overflow at two places", kMax, "1.5", kFail},
  };
  for (const auto& c : cases) {
    auto r = dec(c.a).checked_mul_round(dec(c.b), 2, RoundingMode::MidpointAwayFromZero);
    EXPECT_EQ(text_of(r), text_of(c.expected)) << c.name;
    if (r && r->is_zero()) {
      EXPECT_FALSE(r->is_negative()) << c.name;
    }
  }
}

TEST(DecimalTest, RoundsToPlaces) {
  using M = RoundingMode;
  struct Case {
    const char* name;
    const char* value;
    std::uint32_t dp;
    M mode;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"tie to even down", "0.125", 2, M::MidpointNearestEven, "0.12"},
      {"tie to even up", "0.135", 2, M::MidpointNearestEven, "0.14"},
      {"tie to even integer down", "2.5", 0, M::MidpointNearestEven, "2"},
      {"tie to even integer up", "3.5", 0, M::MidpointNearestEven, "4"},
      {"tie away", "0.125", 2, M::MidpointAwayFromZero, "0.13"},
      {"negative tie away", "-0.125", 2, M::MidpointAwayFromZero, "-0.13"},
      {"tie toward zero", "0.125", 2, M::MidpointTowardZero, "0.12"},
      {"above tie toward zero", "0.1251", 2, M::MidpointTowardZero, "0.13"},
      {"to zero", "0.129", 2, M::ToZero, "0.12"},
      {"negative to zero", "-0.129", 2, M::ToZero, "-0.12"},
      {"away from zero", "0.121", 2, M::AwayFromZero, "0.13"},
      {"negative away from zero", "-0.121", 2, M::AwayFromZero, "-0.13"},
      {"floor", "0.129", 2, M::ToNegativeInfinity, "0.12"},
      {"negative floor", "-0.121", 2, M::ToNegativeInfinity, "-0.13"},
      {"ceiling", "0.121", 2, M::ToPositiveInfinity, "0.13"},
      {"negative ceiling to zero has no sign", "-0.001", 2, M::ToPositiveInfinity, "0.00"},
      {"line total 1.005", "1.005", 2, M::MidpointAwayFromZero, "1.01"},
      {"line total 0.999", "0.999", 2, M::MidpointAwayFromZero, "1.00"},
      {"small negative to zero", "-0.004", 2, M::MidpointAwayFromZero, "0.00"},
      {"fewer places unchanged", "12.5", 4, M::MidpointNearestEven, "12.5"},
      {"average 106.666...7", "106.66666666666666666666666667", 4, M::MidpointNearestEven, "106.6667"},
      {"average carries", "99.99999", 4, M::MidpointNearestEven, "100.0000"},
      {"average tie to even zero", "0.00005", 4, M::MidpointNearestEven, "0.0000"},
      {"average tie to even two", "0.00015", 4, M::MidpointNearestEven, "0.0002"},
      {"largest value at places", "7922816251426433759354395033.5", 0, M::AwayFromZero, "7922816251426433759354395034"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dec(c.value).round_dp(c.dp, c.mode).to_string(), c.expected) << c.name;
  }
  EXPECT_EQ(dec("0.125").round_dp(2).to_string(), "0.12");  // the default is half to even
}

TEST(DecimalTest, ComparesByValue) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    std::strong_ordering expected;
  };
  const auto eq = std::strong_ordering::equal;
  const auto lt = std::strong_ordering::less;
  const auto gt = std::strong_ordering::greater;
  const std::vector<Case> cases = {
      {"1.0 equals 1", "1.0", "1", eq},
      {"100 equals 100.00", "100", "100.00", eq},
      {"2.50 equals 2.5", "2.50", "2.5", eq},
      {"minus zero equals zero", "-0.00", "0", eq},
      {"half below one", "0.5", "1", lt},
      {"negatives", "-1", "-0.5", lt},
      {"negative below zero", "-0.5", "0", lt},
      {"smallest unit above zero", "0.0000000000000000000000000001", "0", gt},
      {"largest against the smallest unit", kMax, "0.0000000000000000000000000001", gt},
      {"largest against a scaled neighbour", kMax, "7922816251426433759354395033.5", gt},
  };
  for (const auto& c : cases) {
    const Decimal a = dec(c.a);
    const Decimal b = dec(c.b);
    EXPECT_EQ(a <=> b, c.expected) << c.name;
    EXPECT_EQ(b <=> a, 0 <=> c.expected) << c.name << " (swapped)";
    EXPECT_EQ(a == b, c.expected == eq) << c.name;
  }
}

TEST(DecimalTest, ConvertsWholeNumbers) {
  constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax64 = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(Decimal::from_int(0), Decimal());
  EXPECT_EQ(Decimal::from_int(42).to_i64(), 42);
  EXPECT_EQ(dec("5.00").to_i64(), 5);
  EXPECT_EQ(dec("-9223372036854775808").to_i64(), kMin64);
  EXPECT_EQ(Decimal::from_int(kMax64).to_i64(), kMax64);
  EXPECT_EQ(dec("5.5").to_i64(), std::nullopt);
  EXPECT_EQ(dec("9223372036854775808").to_i64(), std::nullopt);
  EXPECT_EQ(dec("-9223372036854775809").to_i64(), std::nullopt);
}

}  // namespace
}  // namespace varno
