// The old statements in the sqlite3 shell. Benchmark code only.
#include "reports/shell.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <fmt/format.h>

#include "shell_quote.h"

namespace varno::bench::reports {

namespace fs = std::filesystem;

namespace {

// A dot-command argument in double quotes, which the shell takes off again (undoing backslashes).
std::string dot_arg(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // A quote or backslash gets a backslash before it: a"b\c is written as "a\"b\\c".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

ShellRun run_shell(const std::string& sqlite3, const std::string& db, const fs::path& dir,
                   const std::vector<Executed>& stmts, bool counted) {
  fs::path script = dir / "statements.sql";
  {
    // The stream lives in its own block, so it is flushed and closed before the shell opens the
    // script.
    std::ofstream out(script);
    out << ".mode list\n";
    for (const auto& s : stmts) {
      // Without this, a value of the statement before would stay bound to a number that this one
      // leaves unset.
      out << ".parameter clear\n";
      // With two values the line becomes SELECT 'bound:' || quote(?1) || char(9) || quote(?2). It
      // is written before .timer on, so it adds no timing of its own.
      std::string check = "SELECT 'bound:'";
      for (std::size_t i = 0; i < s.params.size(); ++i) {
        out << ".parameter set ?" << i + 1 << ' ' << dot_arg(s.params[i]) << '\n';
        check += fmt::format("{} || quote(?{})", i ? " || char(9)" : "", i + 1);
      }
      if (counted) out << check << ";\n";
      // .once holds for the very next command, so it comes after .timer.
      out << ".timer on\n" << (counted ? ".once '|wc -l'\n" : ".once /dev/null\n") << s.sql << ";\n.timer off\n";
    }
  }
  // The empty -init file keeps a user's own shell settings out of the run, and 2>&1 brings error
  // messages into the pipe, where the loop below collects them.
  std::string command = fmt::format("{} -init /dev/null -batch -readonly {} < {} 2>&1", shell_quote(sqlite3),
                                    shell_quote(db), shell_quote(script.string()));
  auto t0 = Clock::now();
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("could not start " + sqlite3);
  ShellRun run;
  std::string unexpected;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    double secs = 0, user = 0, sys = 0;
    // "Run Time: real 0.012 user 0.010 sys 0.002" gives 12 ms real and 12 ms CPU. When only the
    // real time can be read, CPU gets 0, so ms and cpu_ms keep the same length.
    if (int n = std::sscanf(line.c_str(), "Run Time: real %lf user %lf sys %lf", &secs, &user, &sys); n >= 1) {
      run.ms.push_back(secs * 1000);
      run.cpu_ms.push_back(n == 3 ? (user + sys) * 1000 : 0);
    } else if (line.rfind("bound:", 0) == 0) {
      run.bound.push_back(line.substr(6));
    } else if (!line.empty() && line.find_first_not_of(" 0123456789") == std::string::npos) {
      // A line of digits and spaces is the count from wc -l, which some systems pad on the left.
      run.rows.push_back(std::atoll(line.c_str()));
    } else if (unexpected.size() < 2000) {
      unexpected += line + "\n";
    }
  }
  int status = pclose(p);
  run.wall_ms = ms_since(t0);
  std::size_t n = stmts.size();
  // Callers read the results by statement index, so a missing or extra line must end the run: it
  // would shift each later figure to the wrong statement.
  if (status != 0 || !unexpected.empty() || run.ms.size() != n ||
      (counted && (run.rows.size() != n || run.bound.size() != n)))
    throw std::runtime_error(fmt::format("the sqlite3 shell run failed (status {}, {} timings for {} statements): {}",
                                         status, run.ms.size(), n, unexpected));
  return run;
}

double bare_shell_ms(const std::string& sqlite3, const TempCopy& copy) {
  std::vector<double> ms;
  // With no statements the script holds only .mode list, and the count checks in run_shell pass
  // with n = 0.
  for (int i = 0; i < 5; ++i) ms.push_back(run_shell(sqlite3, copy.path(), copy.dir(), {}, false).wall_ms);
  return stats_of(ms).median;
}

std::string sqlite3_shell_version(const std::string& sqlite3) {
  FILE* p = popen((shell_quote(sqlite3) + " -version 2>&1").c_str(), "r");
  if (!p) return "unknown";
  char buf[256] = {0};
  if (!std::fgets(buf, sizeof buf, p)) buf[0] = 0;
  pclose(p);
  std::string v(buf);
  if (!v.empty() && v.back() == '\n') v.pop_back();
  // Cuts at the second space, so "a b c" gives "a b". With fewer than two spaces the search finds
  // nothing and the whole text is kept.
  return v.substr(0, v.find(' ', v.find(' ') + 1));
}

}  // namespace varno::bench::reports
