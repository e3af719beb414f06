// Times the report commands on a private copy of a database file (one made by bench/make_databases.sh)
// for one day, one month, one year and the whole range: each through the real dispatcher (its statements
// caught from the connection as the command ran them, with the SQL layer's time of each), with the peak
// resident size of the process, beside the statements the reports ran before their sums moved into SQL
// (tests/reports/old_statements.h), with the same values bound, run by the sqlite3 shell on the same copy;
// then how long create_sale takes while the longest report runs, beside create_sale alone. Everything runs
// in write-ahead logging, as the program keeps its file; --journal delete|both adds the overlap in the
// rollback journal on a copy of its own, for comparison. It reads the reports' SQL; it does not change it.
// --whole-day times only the revenue tab's heaviest load instead: the revenue report and the chart by day
// over the whole range, in pairs alternating with the five statements they ran before in the shell.
// Usage: bench_reports <db file> [--runs N] [--sales M] [--overlaps K] [--journal delete|wal|both|none]
//                      [--sqlite3 PATH] [--whole-day]
//   (defaults: 3 timed runs after the first call (--whole-day: 5 pairs), 200 sales alone, 2 reports
//   overlapped by sales, both journal modes for the overlap (none: no overlap), /usr/bin/sqlite3)
// The statements' reading, the cases, the sqlite3 shell and the sales beside a report live in reports/.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "bench_support.h"
#include "core/log.h"
#include "memory.h"
#include "reports/cases.h"
#include "reports/overlap.h"
#include "reports/shell.h"
#include "reports/statements.h"
#include "reports/whole.h"
#include "statement_trace.h"

namespace {

using namespace varno::bench;
using namespace varno::bench::reports;
using nlohmann::json;
namespace fs = std::filesystem;

struct Options {
  std::string db_file, sqlite3 = "/usr/bin/sqlite3", journal = "both";
  int runs = 3, sales = 200, overlaps = 2;
  bool runs_given = false, whole_day = false;
};

struct Result {
  const Case* c;
  double first_ms;
  Stats dispatcher;
  std::string answer;
  std::vector<Executed> stmts, old;
  ShellRun counted;
  std::vector<ShellRun> timed;
  double shell_median = 0, shell_wall = 0;
  long long peak_mb = 0;
  std::string load;
};

void print_table_header() {
  std::printf("%-20s %-13s %-5s %10s %10s %10s %10s %8s %11s %11s %8s %5s  %s\n", "command", "case", "range",
              "first ms", "median ms", "old shell", "old wall", "ratio", "stmt rows", "old rows", "peak MB", "load",
              "answer");
}

void print_table_row(const Result& r) {
  long long rows = 0, shell_rows = 0;
  for (const auto& s : r.stmts) rows += s.rows;
  for (long long n : r.counted.rows) shell_rows += n;
  double ratio = r.shell_median > 0 ? r.dispatcher.median / r.shell_median : 0;
  std::printf("%-20s %-13s %-5s %10.1f %10.1f %10.1f %10.1f %8.3f %11lld %11lld %8lld %5s  %s\n", r.c->command.c_str(),
              r.c->variant.c_str(), r.c->range_name.c_str(), r.first_ms, r.dispatcher.median, r.shell_median,
              r.shell_wall, ratio, rows, shell_rows, r.peak_mb, r.load.c_str(), r.answer.c_str());
  std::fflush(stdout);
}

Result time_case(Shop& shop, const Options& o, const TempCopy& copy, double bare_ms, StatementTrace& trace,
                 varno::log::Capture& capture, const Case& c) {
  Result r{&c, 0, {}, {}, {}, {}, {}, {}, 0, 0, 0, {}};
  reset_peak_memory();
  // The first call is the one whose statements are caught; trace and log cost microseconds a statement.
  capture.clear();
  varno::Reply first;
  {
    trace.clear();
    trace.record(true);
    StatementLog log_on;
    auto t0 = Clock::now();
    first = shop.call(c.command, c.args);
    r.first_ms = ms_since(t0);
    trace.record(false);
    r.stmts = pair_up(capture, trace.taken());
    trace.clear();
  }
  capture.clear();
  r.answer = answer_size(first.json);
  std::vector<double> ms;
  for (int i = 0; i < o.runs; ++i) {
    auto t0 = Clock::now();
    shop.call(c.command, c.args);
    ms.push_back(ms_since(t0));
  }
  r.dispatcher = stats_of(ms);
  r.peak_mb = peak_memory_mb();

  r.old = old_statements(c);
  r.counted = run_shell(o.sqlite3, copy.path(), copy.dir(), r.old, true);
  for (std::size_t i = 0; i < r.old.size(); ++i) r.old[i].rows = r.counted.rows[i];
  std::vector<double> totals, walls;
  for (int i = 0; i < o.runs; ++i) {
    r.timed.push_back(run_shell(o.sqlite3, copy.path(), copy.dir(), r.old, false));
    totals.push_back(std::accumulate(r.timed.back().ms.begin(), r.timed.back().ms.end(), 0.0));
    walls.push_back(r.timed.back().wall_ms - bare_ms);
  }
  r.shell_median = stats_of(totals).median;
  r.shell_wall = stats_of(walls).median;
  r.load = load_average(true);
  return r;
}

// Per statement: the program's (the SQL layer's time in the first call) and the old ones in the shell (median
// of the timed runs), with their rows and bound values.
void print_statements(const std::vector<Result>& results) {
  std::printf(
      "\nstatement by statement (program: the SQL layer's own time in the first call, from first step to last "
      "row; old: the shell's median):\n");
  std::printf("  %-20s %-13s %-5s %-24s %10s %11s  %s\n", "command", "case", "range", "statement", "ms", "rows",
              "bound values");
  auto line = [](const Result& r, const Executed& s, double ms) {
    std::printf("  %-20s %-13s %-5s %-24s %10.1f %11lld  %s\n", r.c->command.c_str(), r.c->variant.c_str(),
                r.c->range_name.c_str(), statement_name(s.sql).substr(0, 24).c_str(), ms, s.rows,
                fmt::format("{}", fmt::join(s.params, ", ")).c_str());
  };
  for (const auto& r : results) {
    for (const auto& s : r.stmts) line(r, s, s.ms);
    for (std::size_t i = 0; i < r.old.size(); ++i) {
      std::vector<double> ms;
      for (const auto& t : r.timed) ms.push_back(t.ms[i]);
      line(r, r.old[i], stats_of(ms).median);
    }
  }
}

// That the program ran the statements named (each distinct text, its size and hash) and that the shell bound
// the values meant for the old ones.
void print_proof(const std::vector<Result>& results) {
  std::map<std::string, std::size_t> uses;
  std::size_t statements = 0, bound_same = 0;
  std::vector<std::string> mismatches;
  for (const auto& r : results) {
    for (const auto& s : r.stmts) ++uses[s.sql];
    for (std::size_t i = 0; i < r.old.size(); ++i) {
      const auto& s = r.old[i];
      ++uses[s.sql];
      ++statements;
      std::string expected = fmt::format("{}", fmt::join(s.params, "\t"));
      if (r.counted.bound[i] == expected)
        ++bound_same;
      else
        mismatches.push_back(fmt::format("{} {}: bound [{}], shell bound [{}]", r.c->command, r.c->range_name, expected,
                                         r.counted.bound[i]));
    }
  }
  std::printf(
      "\nthe statement texts (the program's caught with sqlite3_sql() from the connection as the command ran "
      "them; the old ones written to the shell byte for byte):\n");
  for (const auto& [sql, n] : uses)
    std::printf("  %-24s %5zu bytes  fnv1a %016llx  used %zux\n", statement_name(sql).substr(0, 24).c_str(), sql.size(),
                static_cast<unsigned long long>(fnv1a(sql)), n);
  std::printf("bound values as the shell bound them (quote() of ?1..?N) equal to those meant: %zu of %zu statements\n",
              bound_same, statements);
  for (const auto& m : mismatches) std::printf("  MISMATCH %s\n", m.c_str());
}
int run(const Options& o) {
  // Every connection is traced; the trace records only while a case's first call runs.
  StatementTrace& trace = StatementTrace::install({true, {}, {}});
  trace.record(false);
  varno::log::Capture capture;
  std::printf("bench_reports %s; load average at start %s\n", o.db_file.c_str(), load_average().c_str());
  std::printf("program's SQLite %s; shell %s %s\n", sqlite3_libversion(), o.sqlite3.c_str(),
              sqlite3_shell_version(o.sqlite3).c_str());
  std::vector<Case> cases;
  const Case* longest = nullptr;
  double longest_ms = -1;
  {
    TempCopy copy(o.db_file);
    Shop shop(copy.path(), "wal");
    Sample sample = sample_of(shop.pool());
    const Range& all = sample.all;
    std::string day = busy_day_near_end(shop.pool(), all);
    std::vector<std::pair<std::string, Range>> ranges = {
        {"day", {day, day}}, {"month", last_full_month(all)}, {"year", last_year(all)}, {"all", all}};
    std::printf("copy %s (%llu bytes), journal mode wal; the shell opens the same copy with -readonly\n",
                copy.path().c_str(), static_cast<unsigned long long>(fs::file_size(copy.path())));
    std::printf("%lld sales, %lld sale lines, %lld products, %lld stock movements\n", sample.sales, sample.lines,
                sample.products, sample.movements);
    for (const auto& [name, r] : ranges) std::printf("  %-5s %s..%s\n", name.c_str(), r.from.c_str(), r.to.c_str());
    if (o.whole_day) {
      whole_range_by_day(shop, copy, o.sqlite3, all, o.runs_given ? o.runs : 5, trace, capture);
      std::printf("\nload average at the end %s\n", load_average().c_str());
      return 0;
    }
    double bare_ms = bare_shell_ms(o.sqlite3, copy);
    std::printf(
        "dispatcher: one first call (its statements caught), then the median of %d; the old statements in the "
        "shell: one counted run, then the median of %d with the rows to /dev/null: \"old shell\" sums its .timer "
        "real times, \"old wall\" is the whole process less a bare start (%.1f ms); \"ratio\": median over old "
        "shell; \"peak MB\": this process's peak resident size over the dispatcher calls (with what the heap kept "
        "of earlier calls); \"load\": 1-minute load average after the row\n\n",
        o.runs, o.runs, bare_ms);

    cases = make_cases(ranges);
    std::vector<Result> results;
    print_table_header();
    for (const auto& c : cases) {
      results.push_back(time_case(shop, o, copy, bare_ms, trace, capture, c));
      print_table_row(results.back());
      if (results.back().dispatcher.median > longest_ms) {
        longest_ms = results.back().dispatcher.median;
        longest = &c;
      }
    }
    print_statements(results);
    print_proof(results);
    std::printf("load average after the table %s\n", load_average().c_str());

    if (o.journal == "wal" || o.journal == "both")
      concurrent_sales(shop, o.sales, o.overlaps, capture, *longest, "wal", longest_ms);
  }
  // For comparison only: the program keeps its file in write-ahead logging.
  if (o.journal == "delete" || o.journal == "both") {
    TempCopy copy(o.db_file);
    Shop shop(copy.path(), "delete");
    shop.call(longest->command, longest->args);  // the first call, not counted
    Stats alone = time_runs(o.runs, [&] { shop.call(longest->command, longest->args); });
    concurrent_sales(shop, o.sales, o.overlaps, capture, *longest, "delete", alone.median);
  }
  std::printf("\nload average at the end %s\n", load_average().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  return varno::bench::bench_main(
      argc, argv, "bench_reports",
      "<db file> [--runs N] [--sales M] [--overlaps K] [--journal delete|wal|both|none] [--sqlite3 PATH] [--whole-day]",
      o.db_file,
      [&](varno::bench::BenchArgs& a) {
        if (a.with_value("--runs")) {
          o.runs = std::max(1, std::atoi(a.value()));
          o.runs_given = true;
        } else if (a.is("--whole-day")) {
          o.whole_day = true;
        } else if (a.with_value("--sales")) {
          o.sales = std::max(1, std::atoi(a.value()));
        } else if (a.with_value("--overlaps")) {
          o.overlaps = std::max(1, std::atoi(a.value()));
        } else if (a.with_value("--journal")) {
          o.journal = a.value();
        } else if (a.with_value("--sqlite3")) {
          o.sqlite3 = a.value();
        } else {
          return false;
        }
        return true;
      },
      [&] { return o.journal == "delete" || o.journal == "wal" || o.journal == "both" || o.journal == "none"; },
      [&] { return run(o); });
}
