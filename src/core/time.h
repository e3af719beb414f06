// Clocks and date texts: UTC stamps as the database writes them, Unix seconds, local dates, and a
// replaceable clock for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varno::timeutil {

// Seconds in a day of UTC (and of a local wall clock's reading).
inline constexpr std::int64_t kDaySeconds = 86400;

// Unix seconds (signed, truncated) from the current clock.
std::int64_t unix_now();
// "YYYY-MM-DDTHH:MM:SSZ" of the current clock, as strftime('%Y-%m-%dT%H:%M:%SZ','now') gives it.
std::string utc_now_text();
// "YYYY-MM-DD" of the current clock in the local time zone (TZ honoured).
std::string local_date_text();
// From `at` (Unix seconds) on, local time is UTC plus `offset` seconds.
struct ZoneChange {
  std::int64_t at;
  std::int32_t offset;
};
// The local zone as the system's tzdata gives it (TZ honoured): the offset before the first change, then
// every change in order.
struct ZoneTable {
  std::int32_t offset = 0;
  std::vector<ZoneChange> changes;
};
// The local zone's offsets over [from, to), read with localtime_r. Changes are found by sampling every
// `step` seconds and narrowing each difference to the second, so two changes closer than `step` that
// cancel out are not seen (no zone has had such a pair).
ZoneTable local_zone_table(std::int64_t from, std::int64_t to, std::int64_t step = 43200);
// "YYYY-MM-DDTHH:MM:SSZ" of given Unix seconds.
std::string utc_text(std::int64_t unix_seconds);
// Unix seconds of "YYYY-MM-DDTHH:MM:SS" (a blank may stand for the "T"), optionally with a fraction and a
// trailing Z: the forms the database writes. Nullopt for anything else.
std::optional<std::int64_t> unix_from_utc_text(std::string_view text);

// The system zone's table from 1970 to 2100 (the local zone's offsets before and after that are the
// table's first and last), read once for each value of TZ. The page shows local times by the same table.
std::shared_ptr<const ZoneTable> system_zone();
// The zone's offset (seconds) at a Unix second.
std::int32_t offset_at(const ZoneTable& zone, std::int64_t at);
// Local calendar days by a zone table, as days since 1970-01-01. A local day begins at the first instant
// at which the wall clock reads its midnight or later: where a change skips midnight, when the clocks
// jump past it; where a change repeats it, at its first reading. So every instant lies in exactly one day.
std::int64_t local_day_start(const ZoneTable& zone, std::int64_t days);
// The local day an instant lies in: the last one that begins at or before it.
std::int64_t local_day_of(const ZoneTable& zone, std::int64_t at);
// The local dates of instants read one after another: rows read in the order of their times mostly lie in
// the day of the row before them, so that day's bounds are kept and a day is worked out only outside them.
class LocalDates {
 public:
  // "YYYY-MM-DD" of the local day (local_day_of) that `at` lies in; valid until the next call.
  const std::string& of(const ZoneTable& zone, std::int64_t at);

 private:
  std::int64_t begin_ = 1, end_ = 0;  // [begin, end) in Unix seconds; empty at first
  std::string text_;
};

// Tests replace the clock (Unix seconds); nullptr restores the system clock.
void set_clock_for_tests(std::function<std::int64_t()> clock);

// A valid "YYYY-MM-DD" calendar date (no surrounding text).
bool is_valid_date(std::string_view text);
// Days since 1970-01-01 of a valid date; nullopt if invalid.
std::optional<std::int64_t> days_from_date(std::string_view text);
// "YYYY-MM-DD" of days since 1970-01-01.
std::string date_from_days(std::int64_t days);

}  // namespace varno::timeutil
