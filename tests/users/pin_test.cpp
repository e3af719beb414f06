// PIN hashing: the salted "s1:" form, the legacy unsalted form accepted for an upgrade, the Unix-seconds
// clock, and the one rule for new PINs.
#include <gtest/gtest.h>

#include "core/time.h"
#include "modules/users/pin.h"

namespace varno::users {
namespace {

// The unsalted stored form of PIN 1234. It holds no trace of a user id, so it would match for any
// user with that PIN.
constexpr const char* kLegacy1234 = "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4";
constexpr const char* kId = "01HZY3V5Q8W2N4M6K7J9T0R1SA";

TEST(PinHash, SaltedFormIsPrefixAnd64LowercaseHex) {
  std::string h = hash_pin(kId, "1234");
  // 3 characters of prefix plus 64 hex digits.
  ASSERT_EQ(h.size(), 67u);
  EXPECT_EQ(h.substr(0, 3), "s1:");
  EXPECT_EQ(h.find_first_not_of("0123456789abcdef", 3), std::string::npos);
  // The same id and PIN must give the same hash, because the id is the salt and nothing random is
  // stored beside it. The next check changes only the last character of the id.
  EXPECT_EQ(h, hash_pin(kId, "1234"));
  EXPECT_NE(h, hash_pin("01HZY3V5Q8W2N4M6K7J9T0R1SB", "1234"));
  EXPECT_NE(h.substr(3), kLegacy1234);
}

TEST(PinHash, VerifyTable) {
  std::string salted = hash_pin(kId, "1234");
  std::string upper = kLegacy1234;
  // The cast to unsigned char is needed because toupper is undefined for negative values.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    const char* name;
    std::string id, pin, stored;
    // upgrade is expected only together with a legacy match. Once a stored value starts with
    // "s1:", the legacy form is not tried, even if legacy digits follow the prefix.
    bool matched, upgrade;
  } cases[] = {
      {"salted_match", kId, "1234", salted, true, false},
      {"salted_other_pin", kId, "1235", salted, false, false},
      {"salted_other_id", "01HZY3V5Q8W2N4M6K7J9T0R1SB", "1234", salted, false, false},
      {"empty_pin_salted", kId, "", hash_pin(kId, ""), true, false},
      {"legacy_match", kId, "1234", kLegacy1234, true, true},
      {"legacy_uppercase", kId, "1234", upper, false, false},
      {"prefix_only_no_legacy_try", kId, "1234", "s1:", false, false},
      {"prefix_then_legacy_digits", kId, "1234", std::string("s1:") + kLegacy1234, false, false},
      {"two_chars_treated_as_legacy", kId, "1234", "s1", false, false},
      {"capital_S_prefix", kId, "1234", "S1:" + salted.substr(3), false, false},
      {"empty_stored", kId, "", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PinCheck r = verify_pin(c.id, c.pin, c.stored);
    EXPECT_EQ(r.matched, c.matched);
    EXPECT_EQ(r.needs_upgrade, c.upgrade);
  }
}

TEST(PinHash, UnixSecondsNeverBefore1970) {
  // A clock set before 1970 is read as 0 rather than as a negative time.
  timeutil::set_clock_for_tests([] { return std::int64_t{-5}; });
  EXPECT_EQ(unix_now_secs(), 0);
  timeutil::set_clock_for_tests([] { return std::int64_t{1700000000}; });
  EXPECT_EQ(unix_now_secs(), 1700000000);
  // The test clock is shared by the whole process, so it must be taken out again or later tests
  // would run on it.
  timeutil::set_clock_for_tests(nullptr);
}

TEST(PinHash, NewPinRule) {
  for (const char* ok : {"0", "1234", "000000", "987654"}) EXPECT_TRUE(is_valid_new_pin(ok)) << ok;
  // The Arabic digits take six bytes, within the length limit, so they fail for not being ASCII
  // digits.
  for (const char* bad : {"", "1234567", "12a4", " 1234", "12 34", "١٢٣", "-1"})
    EXPECT_FALSE(is_valid_new_pin(bad)) << bad;
}

}  // namespace
}  // namespace varno::users
