// The whole range by day, back end beside the shell. Benchmark code only.
#include "reports/whole.h"

#include <sys/resource.h>

#include <cstdio>
#include <numeric>
#include <thread>
#include <vector>

#include "reports/cases.h"
#include "reports/shell.h"
#include "reports/statements.h"

namespace varno::bench::reports {

namespace {

// RUSAGE_SELF sums all threads of the process, so work done on the dispatcher's threads is
// included. The value counts from the start of the process, so only the difference of two readings
// means anything.
double cpu_ms_of_process() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_usec) / 1000;
  };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

// One round of the comparison. A ratio is back end over shell: 300 ms beside 400 ms gives 0.75,
// and below 1 the back end was faster. Where the shell's time is 0, the ratio is given as 0
// instead of dividing by it.
struct Pair {
  double report_ms = 0, chart_ms = 0, cpu_ms = 0, at_once_ms = 0, shell_ms = 0, shell_cpu_ms = 0;
  double backend_ms() const { return report_ms + chart_ms; }
  double ratio() const { return shell_ms > 0 ? backend_ms() / shell_ms : 0; }
  double cpu_ratio() const { return shell_cpu_ms > 0 ? cpu_ms / shell_cpu_ms : 0; }
};

// The field is worked out for each pair before the median is taken, so a median ratio is the
// middle one of the pairs' ratios and not the ratio of two medians. The plain function pointer
// accepts only lambdas that capture nothing.
double median_of(const std::vector<Pair>& pairs, double (*field)(const Pair&)) {
  std::vector<double> v;
  for (const auto& p : pairs) v.push_back(field(p));
  return stats_of(v).median;
}

}  // namespace

void whole_range_by_day(Shop& shop, const TempCopy& copy, const std::string& sqlite3, const Range& all, int runs,
                        StatementTrace& trace, varno::log::Capture& capture) {
  const nlohmann::json dated = {{"from", all.from}, {"to", all.to}};
  nlohmann::json by_day = dated;
  by_day["groupBy"] = "day";
  const Case report{"get_revenue_report", "-", "all", all, dated};
  const Case chart{"get_revenue_chart", "groupBy day", "all", all, by_day};
  // The report's statements come first, then the chart's. The counted run keeps this order, and
  // the printout below relies on it when it reads counted.ms[i] beside old[i].
  std::vector<Executed> old = old_statements(report);
  for (auto& s : old_statements(chart)) old.push_back(std::move(s));

  // Neither side's first run is counted: the file's pages are read into memory, the statements prepared.
  // The commands' statements are caught then, with the SQL layer's time of each.
  std::vector<Executed> ran;
  {
    // Leftovers from earlier work must go first: pair_up throws on a logged statement without a
    // traced partner, and an old traced text could lend its values to a new one.
    capture.clear();
    trace.clear();
    trace.record(true);
    // Bound to this block, so debug logging ends with it and does not slow the timed pairs below.
    StatementLog log_on;
    shop.call(report.command, report.args);
    shop.call(chart.command, chart.args);
    trace.record(false);
    // Has to come before both clears, because it reads the capture and the trace.
    ran = pair_up(capture, trace.taken());
    trace.clear();
    capture.clear();
  }
  ShellRun counted = run_shell(sqlite3, copy.path(), copy.dir(), old, true);
  std::printf(
      "\nthe statements of the first calls (the SQL layer's time, from first step to last row) and the old ones "
      "(the shell's .timer time in a counted run):\n");
  for (const auto& s : ran)
    std::printf("  %-24s %10.1f ms %11lld rows\n", statement_name(s.sql).substr(0, 24).c_str(), s.ms, s.rows);
  for (std::size_t i = 0; i < old.size(); ++i)
    std::printf("  %-24s %10.1f ms %11lld rows\n", statement_name(old[i].sql).substr(0, 24).c_str(), counted.ms[i],
                counted.rows[i]);

  std::printf(
      "\nthe whole range %s..%s by day: the revenue report and the chart one after the other through the "
      "dispatcher (\"back end\"), beside the five statements they ran before in one shell process (\"shell\": the "
      "sum of their .timer times); %d pairs, the side that goes first alternating; CPU: this process's user + "
      "system time over the two calls, the shell's own .timer user + sys; \"at once\": the two commands sent "
      "together, as the screen sends them (wall time until both answered)\n",
      all.from.c_str(), all.to.c_str(), runs);
  std::printf("  %4s %10s %10s %11s %9s %10s %10s %10s %7s %9s %6s\n", "pair", "report ms", "chart ms", "back end ms",
              "cpu ms", "at once ms", "shell ms", "shell cpu", "ratio", "cpu ratio", "load");
  std::vector<Pair> pairs;
  for (int i = 0; i < runs; ++i) {
    // The two lambdas below fill this pair by reference, so they can run in either order and still
    // write to the same row.
    Pair p;
    auto backend = [&] {
      // CPU time is read once around both calls, while each call has its own wall time.
      const double cpu0 = cpu_ms_of_process();
      auto t0 = Clock::now();
      shop.call(report.command, report.args);
      p.report_ms = ms_since(t0);
      auto t1 = Clock::now();
      shop.call(chart.command, chart.args);
      p.chart_ms = ms_since(t1);
      p.cpu_ms = cpu_ms_of_process() - cpu0;
    };
    auto shell = [&] {
      // A plain run, without the check of bound values or the pipe to wc. Summing the .timer
      // values leaves out the start and exit of the shell process.
      ShellRun run = run_shell(sqlite3, copy.path(), copy.dir(), old, false);
      p.shell_ms = std::accumulate(run.ms.begin(), run.ms.end(), 0.0);
      p.shell_cpu_ms = std::accumulate(run.cpu_ms.begin(), run.cpu_ms.end(), 0.0);
    };
    // Pairs 1, 3, 5 start with the back end and the others with the shell, so neither side always
    // profits from what the other has just read into memory.
    if (i % 2 == 0) {
      backend();
      shell();
    } else {
      shell();
      backend();
    }
    // Measured after both sides, so its work is not in the pair's cpu_ms or shell times. The clock
    // is read only after join, so the slower command decides the result.
    auto t0 = Clock::now();
    std::thread other([&] { shop.call(chart.command, chart.args); });
    shop.call(report.command, report.args);
    other.join();
    p.at_once_ms = ms_since(t0);
    pairs.push_back(p);
    std::printf("  %4d %10.1f %10.1f %11.1f %9.1f %10.1f %10.1f %10.1f %7.3f %9.3f %6s\n", i + 1, p.report_ms,
                p.chart_ms, p.backend_ms(), p.cpu_ms, p.at_once_ms, p.shell_ms, p.shell_cpu_ms, p.ratio(),
                p.cpu_ratio(), load_average(true).c_str());
  }
  // Each column has its own median, so this row need not add up: the back end median can differ
  // from the sum of the report and chart medians.
  std::printf("  %4s %10.1f %10.1f %11.1f %9.1f %10.1f %10.1f %10.1f %7.3f %9.3f\n", "med",
              median_of(pairs, [](const Pair& p) { return p.report_ms; }),
              median_of(pairs, [](const Pair& p) { return p.chart_ms; }),
              median_of(pairs, [](const Pair& p) { return p.backend_ms(); }),
              median_of(pairs, [](const Pair& p) { return p.cpu_ms; }),
              median_of(pairs, [](const Pair& p) { return p.at_once_ms; }),
              median_of(pairs, [](const Pair& p) { return p.shell_ms; }),
              median_of(pairs, [](const Pair& p) { return p.shell_cpu_ms; }),
              median_of(pairs, [](const Pair& p) { return p.ratio(); }),
              median_of(pairs, [](const Pair& p) { return p.cpu_ratio(); }));
  std::fflush(stdout);
}

}  // namespace varno::bench::reports
