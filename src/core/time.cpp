// Clock and calendar helpers (proleptic Gregorian, no time-zone database needed for UTC).
#include "core/time.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <mutex>

#include <fmt/format.h>

namespace varno::timeutil {

namespace {
// Turns Unix seconds into dates and texts and back by integer arithmetic, and works out local days
// from a table of offset changes. Reads of the current time go through unix_now, whose clock tests
// can replace under the mutex below. local_zone_table samples localtime_r once to build the table;
// offset_at, local_day_start, local_day_of and LocalDates then work from the table they are given
// alone. local_date_text takes no table and asks localtime_r directly.
std::mutex g_mu;
std::function<std::int64_t()> g_clock;

// Howard Hinnant's days_from_civil / civil_from_days.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day comes last.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted first to round down: y = -1
  // gives era -1 and yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days; 719468 is the count from 0000-03-01 to 1970-01-01, which
  // makes that date day 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. The era's last day, doe 146096, becomes 146096
  // - 100 + 4 - 1 = 145999, hence year 399 and not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}
}  // namespace

void set_clock_for_tests(std::function<std::int64_t()> clock) {
  std::lock_guard lk(g_mu);
  g_clock = std::move(clock);
}

std::int64_t unix_now() {
  {
    std::lock_guard lk(g_mu);
    // The replacement runs with g_mu held, so it must not call unix_now or set_clock_for_tests
    // itself.
    if (g_clock) return g_clock();
  }
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string utc_text(std::int64_t secs) {
  // Rounds down so that rem is never negative: -1 gives day -1 and rem 86399, which is
  // 1969-12-31T23:59:59Z.
  std::int64_t days = secs >= 0 ? secs / kDaySeconds : (secs - (kDaySeconds - 1)) / kDaySeconds;
  std::int64_t rem = secs - days * kDaySeconds;
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", y, m, d, rem / 3600, (rem % 3600) / 60, rem % 60);
}

std::string utc_now_text() { return utc_text(unix_now()); }

namespace {
// Two digits at text[i], i+1, or -1.
int two_digits(std::string_view t, std::size_t i) {
  if (i + 1 >= t.size() || t[i] < '0' || t[i] > '9' || t[i + 1] < '0' || t[i + 1] > '9') return -1;
  return (t[i] - '0') * 10 + (t[i + 1] - '0');
}
}  // namespace

std::optional<std::int64_t> unix_from_utc_text(std::string_view t) {
  // The length is checked first because the separators are read by index; the date's own dashes
  // are left to days_from_date.
  if (t.size() < 19 || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' || t[16] != ':') return std::nullopt;
  auto days = days_from_date(t.substr(0, 10));
  int hh = two_digits(t, 11), mm = two_digits(t, 14), ss = two_digits(t, 17);
  if (!days || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59) return std::nullopt;
  std::size_t i = 19;
  // A fraction is checked but dropped, so "12:00:05.9Z" counts as second 5; a point without digits
  // is refused.
  if (i < t.size() && t[i] == '.') {
    ++i;
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (digits == 0) return std::nullopt;
  }
  if (i < t.size() && t[i] == 'Z') ++i;
  if (i != t.size()) return std::nullopt;
  return *days * kDaySeconds + hh * 3600 + mm * 60 + ss;
}

std::string local_date_text() {
  std::time_t t = static_cast<std::time_t>(unix_now());
  // localtime_r need not look at TZ by itself, so tzset comes first to pick up a changed value.
  tzset();
  std::tm tm{};
  localtime_r(&t, &tm);
  return fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

namespace {
std::int32_t local_offset(std::int64_t at) {
  std::time_t t = static_cast<std::time_t>(at);
  std::tm tm{};
  localtime_r(&t, &tm);
  return static_cast<std::int32_t>(tm.tm_gmtoff);
}
}  // namespace

ZoneTable local_zone_table(std::int64_t from, std::int64_t to, std::int64_t step) {
  tzset();
  ZoneTable table;
  table.offset = local_offset(from);
  std::int32_t current = table.offset;
  for (std::int64_t at = from; at < to;) {
    // Stopping at `to` keeps the last sample inside the range asked for. `step` must be positive,
    // or the loop would not move on.
    const std::int64_t next = std::min(at + step, to);
    if (local_offset(next) != current) {
      // The first second in (at, next] whose offset differs.
      std::int64_t lo = at, hi = next;
      // The offset at lo is still `current` and the one at hi is not; halving keeps both true
      // until they are one second apart, so hi is the change.
      while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        (local_offset(mid) == current ? lo : hi) = mid;
      }
      current = local_offset(hi);
      table.changes.push_back({hi, current});
      // Sampling resumes at the change itself, not at `next`, so a second change within the same
      // step can still be found.
      at = hi;
      continue;
    }
    at = next;
  }
  return table;
}

std::shared_ptr<const ZoneTable> system_zone() {
  constexpr std::int64_t kFrom = 0;         // 1970-01-01T00:00:00Z
  constexpr std::int64_t kTo = 4102444800;  // 2100-01-01T00:00:00Z
  static std::mutex mu;
  static std::optional<std::string> read_for;  // the TZ the table was read for (nullopt: TZ unset)
  static std::shared_ptr<const ZoneTable> table;
  std::lock_guard lk(mu);
  const char* tz = std::getenv("TZ");
  std::optional<std::string> now = tz ? std::optional<std::string>(tz) : std::nullopt;
  // An unset TZ differs from an empty one here. Replacing the pointer leaves the old table alive
  // for callers that still hold it.
  if (!table || now != read_for) {
    table = std::make_shared<const ZoneTable>(local_zone_table(kFrom, kTo));
    read_for = std::move(now);
  }
  return table;
}

std::int32_t offset_at(const ZoneTable& zone, std::int64_t at) {
  // Finds the first change after `at`, so a change exactly at `at` already applies. The changes
  // must be in ascending order.
  auto after = std::upper_bound(zone.changes.begin(), zone.changes.end(), at,
                                [](std::int64_t t, const ZoneChange& c) { return t < c.at; });
  return after == zone.changes.begin() ? zone.offset : std::prev(after)->offset;
}

std::int64_t local_day_start(const ZoneTable& zone, std::int64_t days) {
  const std::int64_t midnight = days * kDaySeconds;  // the wall clock's reading, as seconds
  // Each stretch of one offset reads [begin + offset, end + offset) on the wall clock; the first stretch
  // that reaches midnight holds the day's first instant.
  std::int64_t begin = INT64_MIN;
  std::int32_t offset = zone.offset;
  for (const auto& change : zone.changes) {
    // With offset 3600 until 84600 and 0 after, day 1 begins at 86400 - 3600 = 82800, its
    // midnight's first reading. With offset 0 until 86400 and 3600 after, midnight is skipped and
    // the day begins at the change, 86400.
    if (midnight - offset < change.at) return std::max(begin, midnight - offset);
    begin = change.at;
    offset = change.offset;
  }
  return std::max(begin, midnight - offset);
}

std::int64_t local_day_of(const ZoneTable& zone, std::int64_t at) {
  std::int64_t local = at + offset_at(zone, at);
  // Only a first estimate from the wall clock. In a zone that falls back from 3600 to 0 at 84600,
  // that instant reads 23:30 of day 0, but day 1 began at 82800, so the second loop moves on to
  // day 1.
  std::int64_t day = local >= 0 ? local / kDaySeconds : (local - (kDaySeconds - 1)) / kDaySeconds;
  while (local_day_start(zone, day) > at) --day;
  while (local_day_start(zone, day + 1) <= at) ++day;
  return day;
}

const std::string& LocalDates::of(const ZoneTable& zone, std::int64_t at) {
  // The kept bounds do not record which zone they came from, so one object must stay with one
  // table.
  if (at < begin_ || at >= end_) {
    const std::int64_t day = local_day_of(zone, at);
    begin_ = local_day_start(zone, day);
    end_ = local_day_start(zone, day + 1);
    text_ = date_from_days(day);
  }
  return text_;
}

std::optional<std::int64_t> days_from_date(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  auto digits = [&](size_t from, size_t n) -> std::optional<int> {
    int v = 0;
    for (size_t i = from; i < from + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  auto y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
  // The month's range must be settled before it indexes kDays below.
  if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
  int max = kDays[*m - 1] + (*m == 2 && leap ? 1 : 0);
  if (*d > max) return std::nullopt;
  return days_from_civil(*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d));
}

bool is_valid_date(std::string_view s) { return days_from_date(s).has_value(); }

std::string date_from_days(std::int64_t days) {
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  return fmt::format("{:04}-{:02}-{:02}", y, m, d);
}

}  // namespace varno::timeutil
