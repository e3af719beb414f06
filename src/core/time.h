// Clocks and date texts: UTC stamps as the database writes them, Unix seconds, local dates, and a
// replaceable clock for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace varno::timeutil {

// Unix seconds (signed, truncated) from the current clock.
std::int64_t unix_now();
// "YYYY-MM-DDTHH:MM:SSZ" of the current clock, as strftime('%Y-%m-%dT%H:%M:%SZ','now') gives it.
std::string utc_now_text();
// "YYYY-MM-DD" of the current clock in the local time zone (TZ honoured).
std::string local_date_text();
// "YYYY-MM-DDTHH:MM:SSZ" of given Unix seconds.
std::string utc_text(std::int64_t unix_seconds);

// Tests replace the clock (Unix seconds); nullptr restores the system clock.
void set_clock_for_tests(std::function<std::int64_t()> clock);

// A valid "YYYY-MM-DD" calendar date (no surrounding text).
bool is_valid_date(std::string_view text);
// Days since 1970-01-01 of a valid date; nullopt if invalid.
std::optional<std::int64_t> days_from_date(std::string_view text);
// "YYYY-MM-DD" of days since 1970-01-01.
std::string date_from_days(std::int64_t days);

}  // namespace varno::timeutil
