// What bench_reports times: each report command for one day, one month, one year and the whole range of a
// database's sales, and the statements it ran before its sums moved into SQL (tests/reports/old_statements.h)
// with the same values bound. Benchmark code only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "reports/statements.h"

namespace varno::bench::reports {

struct Case {
  std::string command, variant, range_name;
  Range range;
  nlohmann::json args;
};

// The busiest day of the last 30 days of the range (the latest of equals).
std::string busy_day_near_end(varno::db::Pool& pool, const Range& all);

// The last calendar year wholly inside the range, else the 365 days that end on its last day.
Range last_year(const Range& all);

std::vector<Case> make_cases(const std::vector<std::pair<std::string, Range>>& ranges);

// The statements the command ran before its sums moved into SQL, with the values it bound (no cashier, no
// payment method: the cases filter by period only).
std::vector<Executed> old_statements(const Case& c);

}  // namespace varno::bench::reports
