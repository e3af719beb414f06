// The seeded generator's steps and the value rules of the generated rows (prices, line totals, times),
// checked against the worked figures.
#include <gtest/gtest.h>

#include "core/time.h"
#include "generator.h"
#include "rng.h"

namespace varno::samplefill {
namespace {

// The tests pin the exact numbers a 64-bit linear generator gives for known seeds, and the exact
// text that prices, totals and times take. The next_value, in_range and below checks each build
// their own SeededRng and so see the first step from that seed, while the percent checks share one
// generator to follow its state. The second test compares strings, because a numeric comparison
// would hide a lost or added trailing zero.
TEST(SeededRng, StepsAndDrawsFollowTheMmixGenerator) {
  EXPECT_EQ(SeededRng(42).next_value(), 10481999410520546993ULL);
  // With state 0 the multiplication contributes nothing, so the first value is the increment
  // alone.
  EXPECT_EQ(SeededRng(0).next_value(), 1442695040888963407ULL);
  // Both ends can be drawn: the span is 4500 - 80 + 1 = 4421, the first value of seed 42 modulo
  // 4421 is 4072, and 80 + 4072 = 4152.
  EXPECT_EQ(SeededRng(42).in_range(80, 4500), 4152u);
  EXPECT_EQ(SeededRng(42).below(10000000), 546993u);
  // The largest seed wraps: (2^64 - 1) × a + c = c - a (mod 2^64).
  EXPECT_EQ(SeededRng(18446744073709551615ULL).next_value(), SeededRng::kIncrement - SeededRng::kMultiplier);

  SeededRng r(42);
  EXPECT_FALSE(r.percent_chance(0));
  EXPECT_EQ(r.state(), 42u) << "a zero percent takes no step";
  EXPECT_TRUE(r.percent_chance(100));
  EXPECT_EQ(r.state(), 10481999410520546993ULL) << "any other percent takes exactly one";
}

TEST(SeedValues, PricesLineTotalsAndTimesKeepTheirDigits) {
  struct Case {
    const char* name;
    std::string got, want;
  };
  // The price is c × m / 100 without trailing zeros: 101 × 150 = 15150 gives "151.5". A line total
  // keeps the places of its price instead, so 151.5 × 2 stays "303.0".
  auto price = [](std::uint64_t c, std::uint64_t m) { return decimal_text(product_price(c, m)); };
  auto line = [](const char* p, int q) { return line_total(*Decimal::parse(p), Decimal::from_int(q)); };
  auto day = *timeutil::days_from_date("2026-01-01");
  const Case cases[] = {
      {"price without fraction", price(80, 115), "92"},
      {"price with two places", price(81, 115), "93.15"},
      {"price with one place", price(101, 150), "151.5"},
      {"first seeded product", price(2299, 182), "4184.18"},
      {"line keeps the product's places", decimal_text(line("151.5", 2)), "303.0"},
      {"line of three", decimal_text(line("151.5", 3)), "454.5"},
      {"line keeps trailing zero", decimal_text(line("93.15", 2)), "186.30"},
      {"sum takes the larger places",
       decimal_text(*Decimal().checked_add(line("151.5", 2))->checked_add(line("92", 1))), "395.0"},
      {"negated quantity", decimal_text(Decimal::from_int(3).negated()), "-3"},
      {"midnight of the first day", format_day_offset(day, 0), "2026-01-01T00:00:00Z"},
      {"cancellation time of index 86401", format_day_offset(day, 86401 % 86400), "2026-01-01T00:00:01Z"},
      {"offset into a later day", format_day_offset(day, 6 * 86400 + 9 * 3600 + 26), "2026-01-07T09:00:26Z"},
      {"last second of a leap day", format_day_offset(*timeutil::days_from_date("2024-02-29"), 86399),
       "2024-02-29T23:59:59Z"},
      {"tag digits", digits_only("01HV3K8Q2N"), "01382"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
}  // namespace varno::samplefill
