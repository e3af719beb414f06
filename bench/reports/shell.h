// The sqlite3 shell beside the program: the old report statements run in a `sqlite3 -readonly` process on
// the same copy, each with its values bound and timed by the shell. bench_reports', benchmark code only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "reports/statements.h"

namespace varno::bench::reports {

// What one shell run gave, statement by statement.
struct ShellRun {
  std::vector<double> ms;          // the shell's ".timer" real time
  std::vector<double> cpu_ms;      // and its user + system time
  std::vector<long long> rows;     // counted runs: rows written
  std::vector<std::string> bound;  // counted runs: quote() of each bound value, tab-separated
  double wall_ms = 0;              // the whole process, start to exit
};

// Runs the statements in order in one `sqlite3 -readonly` process on the file, each with its values
// bound through ".parameter set ?N", timed by ".timer on". A plain run writes the rows to /dev/null; a
// counted run pipes them to `wc -l` and first prints the values as the shell bound them.
ShellRun run_shell(const std::string& sqlite3, const std::string& db, const std::filesystem::path& dir,
                   const std::vector<Executed>& stmts, bool counted);

// A shell process that opens the file and runs nothing: what a whole-process time has on top of the statements.
double bare_shell_ms(const std::string& sqlite3, const TempCopy& copy);

// "SQLite x.y.z date" as the shell tells it, or "unknown".
std::string sqlite3_shell_version(const std::string& sqlite3);

}  // namespace varno::bench::reports
