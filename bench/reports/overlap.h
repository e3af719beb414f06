// create_sale beside a long report: sales alone, then sales while the report runs, with each sale's whole
// call and the COMMIT it ran, as bench_reports prints them. Benchmark code only.
#pragma once

#include <string>

#include "bench_support.h"
#include "core/log.h"
#include "reports/cases.h"

namespace varno::bench::reports {

// `sales` sales alone, then `overlaps` runs of the report `c` with sales beside each; prints the figures
// under a title naming the journal mode, with `alone_ms`, the report's own time without sales.
void concurrent_sales(Shop& shop, int sales, int overlaps, varno::log::Capture& capture, const Case& c,
                      const std::string& mode, double alone_ms);

}  // namespace varno::bench::reports
