// Times the report commands on a private copy of a database file (one made by bench/make_databases.sh)
// for one day, one month, one year and the whole range: each through the real dispatcher (its statements
// caught from the connection as the command ran them, with the SQL layer's time of each), with the peak
// resident size of the process, beside the statements the reports ran before their sums moved into SQL
// (tests/reports/old_statements.h), with the same values bound, run by the sqlite3 shell on the same copy;
// then how long create_sale takes while the longest report runs, beside create_sale alone. Everything runs
// in write-ahead logging, as the program keeps its file; --journal delete|both adds the overlap in the
// rollback journal on a copy of its own, for comparison. It reads the reports' SQL; it does not change it.
// Usage: bench_reports <db file> [--runs N] [--sales M] [--overlaps K] [--journal delete|wal|both|none]
//                      [--sqlite3 PATH]
//   (defaults: 3 timed runs after the first call, 200 sales alone, 2 reports overlapped by sales, both
//   journal modes for the overlap (none: no overlap), /usr/bin/sqlite3)
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "../tests/reports/old_statements.h"
#include "bench_support.h"
#include "core/log.h"
#include "core/time.h"
#include "db/sqlite.h"
#include "memory.h"
#include "modules/reports/foundations.h"
#include "shell_quote.h"

namespace {

using namespace varno::bench;
using nlohmann::json;
namespace fs = std::filesystem;

struct Options {
  std::string db_file, sqlite3 = "/usr/bin/sqlite3", journal = "both";
  int runs = 3, sales = 200, overlaps = 2;
};

// ---- The statements a command ran ----

// One statement as SQLite ran it: the exact text that was prepared, and the text with its bound values
// written in (sqlite3_expanded_sql).
struct Ran {
  std::string sql, expanded;
};

// The bound values as SQL literals ('text' with '' for a quote, NULL, numbers): what the expanded text
// holds where the statement's own text has a "?". The rest of the two texts must be the same.
std::vector<std::string> bound_literals(const Ran& r) {
  const std::string_view sql = r.sql, ex = r.expanded;
  auto fail = [&] { return std::runtime_error("could not read the bound values of: " + varno::db::one_line(sql)); };
  std::vector<std::string> out;
  std::size_t j = 0;
  char quote = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (quote || c != '?') {
      if (j >= ex.size() || ex[j] != c) throw fail();
      ++j;
      if (quote && c == quote)
        quote = 0;
      else if (!quote && (c == '\'' || c == '"' || c == '`'))
        quote = c;
      continue;
    }
    while (i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) ++i;
    std::size_t start = j;
    if (j < ex.size() && ex[j] == '\'') {
      for (++j; j < ex.size(); ++j) {
        if (ex[j] != '\'') continue;
        if (j + 1 < ex.size() && ex[j + 1] == '\'') {
          ++j;
        } else {
          ++j;
          break;
        }
      }
    } else {
      while (j < ex.size() && (std::isalnum(static_cast<unsigned char>(ex[j])) || std::strchr("+-.", ex[j]))) ++j;
    }
    if (j == start) throw fail();
    out.emplace_back(ex.substr(start, j - start));
  }
  if (j != ex.size()) throw fail();
  return out;
}

// While alive, every idle connection of the pool reports each statement it starts; the command under
// test borrows one of them.
class StatementTrace {
 public:
  explicit StatementTrace(varno::db::Pool& pool) : pool_(pool) { hook(true); }
  ~StatementTrace() { hook(false); }
  StatementTrace(const StatementTrace&) = delete;
  StatementTrace& operator=(const StatementTrace&) = delete;
  std::vector<Ran> taken() {
    std::lock_guard lk(mu_);
    return ran_;
  }

 private:
  void hook(bool on) {
    // All idle connections held at once, so that each of them is reached.
    std::vector<varno::db::PooledConnection> held;
    for (std::size_t n = pool_.idle_connections(); held.size() < n;) held.push_back(pool_.acquire());
    for (auto& c : held) sqlite3_trace_v2(c->raw(), on ? SQLITE_TRACE_STMT : 0, on ? &on_statement : nullptr, this);
  }
  static int on_statement(unsigned type, void* self, void* p, void* x) {
    const char* note = static_cast<const char*>(x);
    if (type != SQLITE_TRACE_STMT || (note && std::strncmp(note, "--", 2) == 0)) return 0;  // trigger notes
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    const char* sql = sqlite3_sql(stmt);
    char* expanded = sqlite3_expanded_sql(stmt);
    auto* trace = static_cast<StatementTrace*>(self);
    {
      std::lock_guard lk(trace->mu_);
      trace->ran_.push_back({sql ? sql : "", expanded ? expanded : ""});
    }
    sqlite3_free(expanded);
    return 0;
  }
  varno::db::Pool& pool_;
  std::mutex mu_;
  std::vector<Ran> ran_;
};

// While alive, the SQL layer logs every statement and script at DEBUG. The events go to the capture; of
// the lines nothing is printed, but each COMMIT's time is noted with the moment its line came, so that
// it can be given to the sale that was running then (commands run on the dispatcher's own threads).
class StatementLog {
 public:
  struct Commit {
    Clock::time_point at;
    double ms;
  };
  StatementLog() {
    varno::log::set_line_writer([this](std::string_view line) {
      if (line.find("db.statement=COMMIT ") == std::string_view::npos) return;
      auto at = Clock::now();
      auto pos = line.find("elapsed_s=");
      double secs = pos == std::string_view::npos ? 0 : std::atof(std::string(line.substr(pos + 10)).c_str());
      std::lock_guard lk(mu_);
      commits_.push_back({at, secs * 1000});
    });
    varno::log::set_filter("error,varno_lib::db::sql=debug");
  }
  ~StatementLog() {
    varno::log::set_filter("error");
    varno::log::set_line_writer(nullptr);
  }
  StatementLog(const StatementLog&) = delete;
  StatementLog& operator=(const StatementLog&) = delete;
  std::vector<Commit> commits() {
    std::lock_guard lk(mu_);
    return commits_;
  }

 private:
  std::mutex mu_;
  std::vector<Commit> commits_;
};

// A statement of the command: its exact text and bound values, and what the SQL layer logged of it.
struct Executed {
  std::string sql;
  std::vector<std::string> params;
  long long rows = 0;
  double ms = 0;
};

// Pairs each statement the SQL layer logged (in the order they finished) with the first statement of
// the same text that the trace caught; a logged statement the trace missed is an error.
std::vector<Executed> pair_up(const varno::log::Capture& capture, const std::vector<Ran>& ran) {
  std::vector<bool> used(ran.size(), false);
  std::vector<Executed> out;
  for (const auto& ev : capture.events()) {
    if (ev.message != "sql statement" && ev.message != "slow statement") continue;
    const std::string* text = ev.field("db.statement");
    const std::string* rows = ev.field("rows_returned");
    const std::string* secs = ev.field("elapsed_s");
    if (!text) continue;
    std::size_t k = 0;
    while (k < ran.size() && (used[k] || varno::db::one_line(ran[k].sql) != *text)) ++k;
    if (k == ran.size()) throw std::runtime_error("a statement ran on a connection without the trace: " + *text);
    used[k] = true;
    out.push_back({ran[k].sql, bound_literals(ran[k]), rows ? std::atoll(rows->c_str()) : -1,
                   secs ? std::atof(secs->c_str()) * 1000 : 0});
  }
  return out;
}

// The query a statement belongs to, by a phrase only its text has; else its first words.
std::string statement_name(const std::string& sql) {
  static const std::pair<const char*, const char*> known[] = {
      {"FROM sales s NOT INDEXED CROSS JOIN sale_lines", "product_events long"},
      {"SELECT s.id AS id FROM sales s NOT INDEXED", "sale_parts long"},
      {"FROM sale_lines sl JOIN", "old product_events"},
      {"FROM sale_payments sp JOIN", "old payment_events"},
      {"COALESCE(sm.quantity", "old product_stock_rows"},
      {"ORDER BY s.created_at DESC, s.id DESC)", "old history"},
      {"WITH events AS", "old revenue_events"},
      {"WITH ps AS MATERIALIZED", "sale_parts"},
      {"JOIN sale_lines sl", "product_events"},
      {"dec_sum(sm.quantity)", "product_stock"},
      {"AS has_return", "sales_history"},
      {"GROUP BY s.shift_id", "shift_events"},
      {"AS period", "period_events"}};
  std::string flat = varno::db::one_line(sql);
  for (const auto& [phrase, name] : known)
    if (flat.find(phrase) != std::string::npos) return name;
  return flat.size() > 56 ? flat.substr(0, 53) + "..." : flat;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// ---- The sqlite3 shell ----

// What one shell run gave, statement by statement.
struct ShellRun {
  std::vector<double> ms;          // the shell's ".timer" real time
  std::vector<long long> rows;     // counted runs: rows written
  std::vector<std::string> bound;  // counted runs: quote() of each bound value, tab-separated
  double wall_ms = 0;              // the whole process, start to exit
};

// A dot-command argument in double quotes, which the shell takes off again (undoing backslashes).
std::string dot_arg(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Runs the statements in order in one `sqlite3 -readonly` process on the file, each with its values
// bound through ".parameter set ?N", timed by ".timer on". A plain run writes the rows to /dev/null; a
// counted run pipes them to `wc -l` and first prints the values as the shell bound them.
ShellRun run_shell(const Options& o, const std::string& db, const fs::path& dir, const std::vector<Executed>& stmts,
                   bool counted) {
  fs::path script = dir / "statements.sql";
  {
    std::ofstream out(script);
    out << ".mode list\n";
    for (const auto& s : stmts) {
      out << ".parameter clear\n";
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
  std::string command = fmt::format("{} -init /dev/null -batch -readonly {} < {} 2>&1", shell_quote(o.sqlite3),
                                    shell_quote(db), shell_quote(script.string()));
  auto t0 = Clock::now();
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("could not start " + o.sqlite3);
  ShellRun run;
  std::string unexpected;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    double secs = 0;
    if (std::sscanf(line.c_str(), "Run Time: real %lf", &secs) == 1) {
      run.ms.push_back(secs * 1000);
    } else if (line.rfind("bound:", 0) == 0) {
      run.bound.push_back(line.substr(6));
    } else if (!line.empty() && line.find_first_not_of(" 0123456789") == std::string::npos) {
      run.rows.push_back(std::atoll(line.c_str()));
    } else if (unexpected.size() < 2000) {
      unexpected += line + "\n";
    }
  }
  int status = pclose(p);
  run.wall_ms = ms_since(t0);
  std::size_t n = stmts.size();
  if (status != 0 || !unexpected.empty() || run.ms.size() != n ||
      (counted && (run.rows.size() != n || run.bound.size() != n)))
    throw std::runtime_error(fmt::format("the sqlite3 shell run failed (status {}, {} timings for {} statements): {}",
                                         status, run.ms.size(), n, unexpected));
  return run;
}

// A shell process that opens the file and runs nothing: what a whole-process time has on top of the statements.
double bare_shell_ms(const Options& o, const TempCopy& copy) {
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) ms.push_back(run_shell(o, copy.path(), copy.dir(), {}, false).wall_ms);
  return stats_of(ms).median;
}

// ---- The cases ----

struct Case {
  std::string command, variant, range_name;
  Range range;
  json args;
};

std::string literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The statements the command ran before its sums moved into SQL, with the values it bound (no cashier, no
// payment method: the cases filter by period only).
std::vector<Executed> old_statements(const Case& c) {
  const std::string from = literal(c.range.from), to = literal(c.range.to);
  auto period = [](const char* sql, const std::string& a, const std::string& b) {
    return Executed{sql, {a, b, "NULL", "NULL"}, 0, 0};
  };
  namespace old = varno::reports::reference;
  if (c.command == "get_revenue_report") {
    auto [pf, pt] = varno::reports::previous_period(c.range.from, c.range.to);
    return {period(old::kRevenueEvents, from, to), period(old::kRevenueEvents, literal(pf), literal(pt)),
            period(old::kPaymentEvents, from, to), period(old::kProductEvents, from, to)};
  }
  if (c.command == "get_revenue_chart") return {period(old::kRevenueEvents, from, to)};
  if (c.command == "get_products_report") return {period(old::kProductEvents, from, to)};
  if (c.command == "list_sales_history")
    return {Executed{old::kSalesHistory, {from, to, "NULL", "NULL", "NULL", "NULL"}, 0, 0}};
  return {Executed{old::kProductStock, {}, 0, 0}};
}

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

// The busiest day of the last 30 days of the range (the latest of equals).
std::string busy_day_near_end(varno::db::Pool& pool, const Range& all) {
  auto conn = pool.acquire();
  auto st = conn->prepare(
      "SELECT date(created_at) AS day FROM sales WHERE created_at >= ? "
      "GROUP BY day ORDER BY COUNT(*) DESC, day DESC LIMIT 1");
  st.bind(1, varno::timeutil::date_from_days(*varno::timeutil::days_from_date(all.to) - 29));
  if (!st.step()) return all.to;
  return st.text(0);
}

// The last calendar year wholly inside the range, else the 365 days that end on its last day.
Range last_year(const Range& all) {
  int year = std::atoi(all.to.substr(0, 4).c_str());
  if (all.to.substr(5) != "12-31") --year;
  Range calendar{fmt::format("{:04}-01-01", year), fmt::format("{:04}-12-31", year)};
  if (calendar.from >= all.from) return calendar;
  std::string from = varno::timeutil::date_from_days(*varno::timeutil::days_from_date(all.to) - 364);
  return {std::max(from, all.from), all.to};
}

std::vector<Case> make_cases(const std::vector<std::pair<std::string, Range>>& ranges) {
  std::vector<Case> cases;
  for (const auto& [name, r] : ranges) {
    json dated = {{"from", r.from}, {"to", r.to}};
    json by_day = dated, by_month = dated;
    by_day["groupBy"] = "day";
    by_month["groupBy"] = "month";
    cases.push_back({"get_revenue_report", "-", name, r, dated});
    cases.push_back({"get_revenue_chart", "groupBy day", name, r, by_day});
    cases.push_back({"get_revenue_chart", "groupBy month", name, r, by_month});
    cases.push_back({"get_products_report", "-", name, r, dated});
    cases.push_back({"list_sales_history", "-", name, r, dated});
  }
  cases.push_back({"get_stock_report", "-", "-", {}, json::object()});
  return cases;
}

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

Result time_case(Shop& shop, const Options& o, const TempCopy& copy, double bare_ms, varno::log::Capture& capture,
                 const Case& c) {
  Result r{&c, 0, {}, {}, {}, {}, {}, {}, 0, 0, 0, {}};
  reset_peak_memory();
  // The first call is the one whose statements are caught; trace and log cost microseconds a statement.
  capture.clear();
  varno::Reply first;
  {
    StatementTrace trace(shop.pool());
    StatementLog log_on;
    auto t0 = Clock::now();
    first = shop.call(c.command, c.args);
    r.first_ms = ms_since(t0);
    r.stmts = pair_up(capture, trace.taken());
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
  r.counted = run_shell(o, copy.path(), copy.dir(), r.old, true);
  for (std::size_t i = 0; i < r.old.size(); ++i) r.old[i].rows = r.counted.rows[i];
  std::vector<double> totals, walls;
  for (int i = 0; i < o.runs; ++i) {
    r.timed.push_back(run_shell(o, copy.path(), copy.dir(), r.old, false));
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

// ---- create_sale beside a long report ----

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
      if (f.first_error.empty()) f.first_error = t.error;
    }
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

void concurrent_sales(Shop& shop, const Options& o, varno::log::Capture& capture, const Case& c,
                      const std::string& mode, double alone_ms) {
  SaleMaker maker(shop);
  auto one_sale = [&] { return sell(shop, maker); };
  StatementLog log_on;
  for (int i = 0; i < 10; ++i) one_sale();  // warm-up, not counted
  std::vector<TimedCall> alone, during;
  for (int i = 0; i < o.sales; ++i) alone.push_back(one_sale());
  std::vector<TimedCall> reports;
  std::vector<std::string> longest_each;
  for (int k = 0; k < o.overlaps; ++k) {
    TimedCall run{{}, {}, true, {}};
    auto made = sell_during(one_sale, [&] {
      run.start = Clock::now();
      varno::Reply r = shop.dispatcher().call(c.command, c.args);
      run.end = Clock::now();
      if (!r.ok) run = {run.start, run.end, false, r.json};
    });
    double longest = 0;
    for (const auto& t : made) {
      if (!t.overlaps(run.start, run.end)) continue;
      during.push_back(t);
      longest = std::max(longest, t.ms());
    }
    longest_each.push_back(fmt::format("{:.1f}", longest));
    reports.push_back(run);
  }
  auto commits = log_on.commits();
  capture.clear();
  SaleFigures a = figures_of(alone, commits), d = figures_of(during, commits);

  std::printf("\ncreate_sale while %s (%s, range %s) runs, journal mode %s:\n", c.command.c_str(), c.variant.c_str(),
              c.range_name.c_str(), mode.c_str());
  std::printf("  %-46s %6s %10s %10s %10s %7s\n", "", "n", "median ms", "p95 ms", "max ms", "failed");
  print_sales("create_sale alone (whole call)", a.total, a.failed);
  print_sales("create_sale overlapping the report (whole call)", d.total, d.failed);
  print_sales("  its COMMIT alone", a.commit, 0);
  print_sales("  its COMMIT overlapping the report", d.commit, 0);
  std::string runs;
  for (const auto& r : reports)
    runs += fmt::format("{}{:.1f} ms{}", runs.empty() ? "" : ", ", r.ms(), r.ok ? "" : " (failed: " + r.error + ")");
  std::printf("  the report alone: %.1f ms; with sales running: %s\n", alone_ms, runs.c_str());
  std::printf("  sales overlapping the %d reports: %zu; the longest of each: %s ms\n", o.overlaps, during.size(),
              fmt::format("{}", fmt::join(longest_each, ", ")).c_str());
  if (!a.first_error.empty()) std::printf("  first failed sale alone answered: %s\n", a.first_error.c_str());
  if (!d.first_error.empty()) std::printf("  first failed overlapping sale answered: %s\n", d.first_error.c_str());
  std::fflush(stdout);
}

std::string sqlite3_shell_version(const Options& o) {
  FILE* p = popen((shell_quote(o.sqlite3) + " -version 2>&1").c_str(), "r");
  if (!p) return "unknown";
  char buf[256] = {0};
  if (!std::fgets(buf, sizeof buf, p)) buf[0] = 0;
  pclose(p);
  std::string v(buf);
  if (!v.empty() && v.back() == '\n') v.pop_back();
  return v.substr(0, v.find(' ', v.find(' ') + 1));
}

int run(const Options& o) {
  varno::log::Capture capture;
  std::printf("bench_reports %s; load average at start %s\n", o.db_file.c_str(), load_average().c_str());
  std::printf("program's SQLite %s; shell %s %s\n", sqlite3_libversion(), o.sqlite3.c_str(),
              sqlite3_shell_version(o).c_str());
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
    double bare_ms = bare_shell_ms(o, copy);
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
      results.push_back(time_case(shop, o, copy, bare_ms, capture, c));
      print_table_row(results.back());
      if (results.back().dispatcher.median > longest_ms) {
        longest_ms = results.back().dispatcher.median;
        longest = &c;
      }
    }
    print_statements(results);
    print_proof(results);
    std::printf("load average after the table %s\n", load_average().c_str());

    if (o.journal == "wal" || o.journal == "both") concurrent_sales(shop, o, capture, *longest, "wal", longest_ms);
  }
  // For comparison only: the program keeps its file in write-ahead logging.
  if (o.journal == "delete" || o.journal == "both") {
    TempCopy copy(o.db_file);
    Shop shop(copy.path(), "delete");
    shop.call(longest->command, longest->args);  // the first call, not counted
    Stats alone = time_runs(o.runs, [&] { shop.call(longest->command, longest->args); });
    concurrent_sales(shop, o, capture, *longest, "delete", alone.median);
  }
  std::printf("\nload average at the end %s\n", load_average().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  return varno::bench::bench_main(
      argc, argv, "bench_reports",
      "<db file> [--runs N] [--sales M] [--overlaps K] [--journal delete|wal|both|none] [--sqlite3 PATH]", o.db_file,
      [&](varno::bench::BenchArgs& a) {
        if (a.with_value("--runs"))
          o.runs = std::max(1, std::atoi(a.value()));
        else if (a.with_value("--sales"))
          o.sales = std::max(1, std::atoi(a.value()));
        else if (a.with_value("--overlaps"))
          o.overlaps = std::max(1, std::atoi(a.value()));
        else if (a.with_value("--journal"))
          o.journal = a.value();
        else if (a.with_value("--sqlite3"))
          o.sqlite3 = a.value();
        else
          return false;
        return true;
      },
      [&] { return o.journal == "delete" || o.journal == "wal" || o.journal == "both" || o.journal == "none"; },
      [&] { return run(o); });
}
