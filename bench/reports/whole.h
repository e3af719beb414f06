// The revenue tab's heaviest load: the revenue report and its chart by day over the whole range of a
// database's sales, beside the five statements the two ran before their sums moved into SQL (the report's
// four and the chart's one) in the sqlite3 shell on the same copy. Benchmark code only.
#pragma once

#include <string>

#include "bench_support.h"
#include "core/log.h"
#include "statement_trace.h"

namespace varno::bench::reports {

// `runs` pairs that alternate which side goes first: the two commands one after the other through the
// dispatcher, and the five statements in one shell process. Prints the statements of the commands' first
// calls (caught by `trace`, timed by the SQL layer's log in `capture`), each pair (wall and CPU times, the
// ratios back end / shell) and the medians; also the two commands sent at once, as the screen sends them.
void whole_range_by_day(Shop& shop, const TempCopy& copy, const std::string& sqlite3, const Range& all, int runs,
                        StatementTrace& trace, varno::log::Capture& capture);

}  // namespace varno::bench::reports
