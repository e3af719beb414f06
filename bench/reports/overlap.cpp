// Sales beside a long report. Benchmark code only.
#include "reports/overlap.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace varno::bench::reports {

namespace {

// The two lists do not run side by side: total gets successful calls only, while commit can also
// hold the COMMIT of a failed sale, so an index in one says nothing about the other.
struct SaleFigures {
  std::vector<double> total, commit;
  std::size_t failed = 0;
  std::string first_error;
};

// The sales' whole calls (the ones that succeeded) and the COMMIT that each of them ran, failed or not.
SaleFigures figures_of(const std::vector<TimedCall>& sales, const std::vector<StatementLog::Commit>& commits) {
  SaleFigures f;
  for (const auto& t : sales) {
    if (t.ok) {
      f.total.push_back(t.ms());
    } else {
      ++f.failed;
      // Later errors are counted but their texts are dropped; one text is enough for the printout.
      if (f.first_error.empty()) f.first_error = t.error;
    }
    // A COMMIT is matched to a sale by time alone: the first one whose log line came between the
    // call's start and end, both included. A sale with no such line adds nothing to commit, so the
    // COMMIT rows can show a smaller n than the calls.
    auto c =
        std::find_if(commits.begin(), commits.end(), [&](const auto& c) { return c.at >= t.start && c.at <= t.end; });
    if (c != commits.end()) f.commit.push_back(c->ms);
  }
  return f;
}

void print_sales(const char* label, const std::vector<double>& ms, std::size_t failed) {
  Stats s = stats_of(ms);
  std::printf("  %-46s %6zu %10.2f %10.2f %10.2f %7zu\n", label, s.n, s.median, s.p95, s.max, failed);
}

}  // namespace

void concurrent_sales(Shop& shop, int sales, int overlaps, varno::log::Capture& capture, const Case& c,
                      const std::string& mode, double alone_ms) {
  SaleMaker maker(shop);
  auto one_sale = [&] { return sell(shop, maker); };
  // Built before the warm-up and alive to the end of the function, so the warm-up's COMMITs are
  // noted too. They do no harm, because their moments lie before the start of each counted sale.
  StatementLog log_on;
  for (int i = 0; i < 10; ++i) one_sale();  // warm-up, not counted
  std::vector<TimedCall> alone, during;
  for (int i = 0; i < sales; ++i) alone.push_back(one_sale());
  std::vector<TimedCall> reports;
  std::vector<std::string> longest_each;
  for (int k = 0; k < overlaps; ++k) {
    TimedCall run{{}, {}, true, {}};
    auto made = sell_during(one_sale, [&] {
      // The clock is read inside the callback, so the run covers the dispatcher call alone and not
      // what sell_during does around it.
      run.start = Clock::now();
      varno::Reply r = shop.dispatcher().call(c.command, c.args);
      run.end = Clock::now();
      if (!r.ok) run = {run.start, run.end, false, r.json};
    });
    double longest = 0;
    for (const auto& t : made) {
      // Sales that ran wholly before or after the report are left out of the figures. If no sale
      // overlapped it, longest stays 0 and is listed as 0.0.
      if (!t.overlaps(run.start, run.end)) continue;
      during.push_back(t);
      longest = std::max(longest, t.ms());
    }
    longest_each.push_back(fmt::format("{:.1f}", longest));
    reports.push_back(run);
  }
  auto commits = log_on.commits();
  // The sales' statements were logged at debug as well. Left in the capture, they would reach a
  // later pair_up, which throws on a logged statement that its trace list does not hold.
  capture.clear();
  SaleFigures a = figures_of(alone, commits), d = figures_of(during, commits);

  std::printf("\ncreate_sale while %s (%s, range %s) runs, journal mode %s:\n", c.command.c_str(), c.variant.c_str(),
              c.range_name.c_str(), mode.c_str());
  std::printf("  %-46s %6s %10s %10s %10s %7s\n", "", "n", "median ms", "p95 ms", "max ms", "failed");
  print_sales("create_sale alone (whole call)", a.total, a.failed);
  print_sales("create_sale overlapping the report (whole call)", d.total, d.failed);
  // The failed column is 0 here because failures are counted per call, in the two rows above.
  print_sales("  its COMMIT alone", a.commit, 0);
  print_sales("  its COMMIT overlapping the report", d.commit, 0);
  std::string runs;
  for (const auto& r : reports)
    runs += fmt::format("{}{:.1f} ms{}", runs.empty() ? "" : ", ", r.ms(), r.ok ? "" : " (failed: " + r.error + ")");
  std::printf("  the report alone: %.1f ms; with sales running: %s\n", alone_ms, runs.c_str());
  std::printf("  sales overlapping the %d reports: %zu; the longest of each: %s ms\n", overlaps, during.size(),
              fmt::format("{}", fmt::join(longest_each, ", ")).c_str());
  if (!a.first_error.empty()) std::printf("  first failed sale alone answered: %s\n", a.first_error.c_str());
  if (!d.first_error.empty()) std::printf("  first failed overlapping sale answered: %s\n", d.first_error.c_str());
  std::fflush(stdout);
}

}  // namespace varno::bench::reports
