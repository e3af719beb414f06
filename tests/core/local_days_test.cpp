// Local calendar days by the system's tzdata: where a day begins in UTC, and which day a UTC instant lies in,
// around midnight and across changes of a zone's offset.
#include <gtest/gtest.h>

#include "core/time.h"
#include "support/fixture.h"

namespace varno {
namespace {

// The parse result is dereferenced unchecked, here and in day(), so every literal in the tables
// must be well-formed.
std::int64_t at(const char* utc) { return *timeutil::unix_from_utc_text(utc); }
std::int64_t day(const char* date) { return *timeutil::days_from_date(date); }

TEST(LocalDaysTest, ADayBeginsAtTheFirstInstantItsClocksReadMidnight) {
  struct Case {
    const char *name, *tz, *date, *begins;
  } cases[] = {
      {"UTC", "UTC", "2026-12-17", "2026-12-17T00:00:00Z"},
      {"Almaty now (+5)", "Asia/Almaty", "2026-12-17", "2026-12-16T19:00:00Z"},
      {"Almaty before its change (+6)", "Asia/Almaty", "2024-02-29", "2024-02-28T18:00:00Z"},
      // At 00:00 on the 1st (+6) the clocks went back to 23:00 (+5): the 29th had 25 hours.
      {"Almaty, the first day after its change", "Asia/Almaty", "2024-03-01", "2024-02-29T19:00:00Z"},
      // Havana's clocks jump from 00:00 to 01:00: the day begins at its 01:00.
      {"a change that skips midnight", "America/Havana", "2024-03-10", "2024-03-10T05:00:00Z"},
      {"the day after it", "America/Havana", "2024-03-11", "2024-03-11T04:00:00Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh guard for each case, built before system_zone() is asked: the zone must be in force
    // by then, and it ends with the iteration so that no case inherits another's.
    test::ScopedZone zone(c.tz);
    // Adding 86400 seconds to a day's start would not pass: Havana's 10th begins at 05:00Z and its
    // 11th at 04:00Z, a day of 23 hours.
    EXPECT_EQ(timeutil::utc_text(timeutil::local_day_start(*timeutil::system_zone(), day(c.date))), c.begins);
  }
}

TEST(LocalDaysTest, EveryInstantLiesInTheDayThatBeganLastBeforeIt) {
  struct Case {
    const char *name, *tz, *utc, *date;
  } cases[] = {
      {"UTC before midnight", "UTC", "2026-12-16T23:59:59Z", "2026-12-16"},
      {"Almaty one second before midnight", "Asia/Almaty", "2026-12-16T18:59:59Z", "2026-12-16"},
      {"Almaty at midnight", "Asia/Almaty", "2026-12-16T19:00:00Z", "2026-12-17"},
      {"Almaty at 03:05, the UTC date a day behind", "Asia/Almaty", "2026-12-16T22:05:00Z", "2026-12-17"},
      {"Almaty, the 1st at 00:30", "Asia/Almaty", "2026-11-30T19:30:00Z", "2026-12-01"},
      {"the last +6 second", "Asia/Almaty", "2024-02-29T17:59:59Z", "2024-02-29"},
      {"the repeated hour, 23:30 again", "Asia/Almaty", "2024-02-29T18:30:00Z", "2024-02-29"},
      {"midnight after the change", "Asia/Almaty", "2024-02-29T19:00:00Z", "2024-03-01"},
      {"before the skipped midnight", "America/Havana", "2024-03-10T04:59:59Z", "2024-03-09"},
      {"the jump", "America/Havana", "2024-03-10T05:00:00Z", "2024-03-10"},
      {"before 1970 the offset of 1970 holds", "Asia/Almaty", "1969-12-31T18:00:00Z", "1970-01-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedZone zone(c.tz);
    // The offset must be the one in force at the instant itself. 18:30Z on 2024-02-29 is 23:30 at
    // +5 and still the 29th; the +6 of half an hour before would make it 00:30 on 1 March.
    EXPECT_EQ(timeutil::date_from_days(timeutil::local_day_of(*timeutil::system_zone(), at(c.utc))), c.date);
  }
}

TEST(LocalDaysTest, TheZoneIsReadAgainWhenTzChanges) {
  test::ScopedZone utc("UTC");
  auto first = timeutil::system_zone();
  // Asked twice under the same TZ, the answers must compare equal.
  EXPECT_EQ(first, timeutil::system_zone());
  EXPECT_EQ(first->offset, 0);
  {
    test::ScopedZone almaty("Asia/Almaty");
    // Offsets are in seconds and positive east of UTC: +5 hours is 5 * 3600 = 18000.
    EXPECT_EQ(timeutil::offset_at(*timeutil::system_zone(), at("2026-12-17T00:00:00Z")), 18000);
  }
  // The inner guard has ended, so this needs both steps: the guard puts UTC back, and
  // system_zone() notices that second change too.
  EXPECT_EQ(timeutil::system_zone()->offset, 0);
}

}  // namespace
}  // namespace varno
