// Times the commands that grow with the database (lists, stock, reports, sale detail) and the two writers
// create_sale and create_return through the real dispatcher, on a private copy of a database file (one
// made by bench/make_databases.sh), and prints a table of median and 95th percentile per command.
// Usage: bench_commands <db file> [--runs N] [--writes M]   (defaults: 11 runs per read, 200 writes)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.h"
#include "core/log.h"

namespace {

using namespace varno::bench;
using nlohmann::json;

// One row of the read table. `args` is called with 0 for the first call and with 1 to `runs` for
// the timed ones, so a case can ask for something different each time.
struct Case {
  std::string command, label;
  std::function<json(int run)> args;
  std::string as_user = {};  // empty: the owner
};

void print_header() {
  std::printf("%-20s %-24s %5s %10s %10s %10s  %s\n", "command", "case", "runs", "first ms", "median ms", "p95 ms",
              "answer");
}

// The flush makes a row appear as soon as its case ends, even when the output goes to a pipe or a
// file.
void print_row(const std::string& command, const std::string& label, const Stats& s, double first,
               const std::string& answer) {
  std::printf("%-20s %-24s %5zu %10.2f %10.2f %10.2f  %s\n", command.c_str(), label.c_str(), s.n, first, s.median,
              s.p95, answer.c_str());
  std::fflush(stdout);
}

// `rows` stays text as the log gave it, and comes from the first warning of the statement; `count`
// and `max_s` cover all of them.
struct SlowStatement {
  std::string where, sql, rows;
  std::size_t count = 0;
  double max_s = 0;
};

// Moves the slow-statement warnings caught so far into `out`, one entry per statement and command.
void gather_slow(varno::log::Capture& capture, const std::string& where, std::vector<SlowStatement>& out) {
  for (const auto& ev : capture.find("slow statement")) {
    const std::string* sql = ev.field("db.statement");
    const std::string* rows = ev.field("rows_returned");
    const std::string* secs = ev.field("elapsed_s");
    // A warning without its statement text has nothing to be grouped by, so it is skipped.
    if (!sql) continue;
    // The key is the pair of command and SQL text, so a statement shared by two commands gets an
    // entry under each.
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& s) { return s.where == where && s.sql == *sql; });
    // The entry starts with a count of 0 because the increment below serves new and known entries
    // alike. `it` is taken from insert() since growing the vector invalidates older iterators.
    if (it == out.end()) it = out.insert(out.end(), SlowStatement{where, *sql, rows ? *rows : "?", 0, 0});
    ++it->count;
    it->max_s = std::max(it->max_s, secs ? std::atof(secs->c_str()) : 0.0);
  }
  // Without this the next command's gathering would count the same warnings again.
  capture.clear();
}

std::vector<std::string> column(varno::db::Pool& pool, const char* sql) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

// `count` items spread evenly over `all`.
template <class T>
std::vector<T> spread(const std::vector<T>& all, std::size_t count) {
  // Integer division picks the places: 4 out of 10 items gives indexes 0, 2, 5 and 7. The index
  // stays below all.size() because i < count. When `count` exceeds the size, items repeat: 3 out
  // of 2 gives 0, 0 and 1.
  std::vector<T> out;
  if (all.empty()) return out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(all[i * all.size() / count]);
  return out;
}

int run(const std::string& source, int runs, int writes) {
  // `copy` is declared before `shop`, so it is destroyed after it and outlives everything that
  // uses its path.
  TempCopy copy(source);
  Shop shop(copy.path(), "wal");
  auto& pool = shop.pool();

  Sample sample = sample_of(pool);
  const Range& all = sample.all;
  std::string busy_shift, busy_user;
  {
    auto conn = pool.acquire();
    // The second sort key settles ties, so the same file gives the same shift each time. The
    // shift's user is read with it because list_shift_sales is called as that user.
    auto busy = conn->prepare(
        "SELECT s.shift_id, sh.user_id FROM sales s JOIN shifts sh ON sh.id = s.shift_id "
        "GROUP BY s.shift_id ORDER BY COUNT(*) DESC, s.shift_id LIMIT 1");
    busy.step();
    busy_shift = busy.text(0);
    busy_user = busy.text(1);
  }
  Range month = last_full_month(all);
  // One id more than `runs`: index 0 goes to the first call and 1 to `runs` to the timed ones.
  auto detail_ids = spread(column(pool, "SELECT id FROM sales ORDER BY id"), static_cast<std::size_t>(runs) + 1);
  long long busy_count = 0;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare("SELECT COUNT(*) FROM sales WHERE shift_id = ?");
    st.bind(1, busy_shift);
    st.step();
    busy_count = st.int64(0);
  }

  std::printf("database: %s (copy of %s), journal mode wal\n", copy.path().c_str(), source.c_str());
  std::printf("%lld sales, %lld sale lines, %lld products, %lld stock movements; sales %s..%s; month %s..%s\n",
              sample.sales, sample.lines, sample.products, sample.movements, all.from.c_str(), all.to.c_str(),
              month.from.c_str(), month.to.c_str());
  std::printf("runs per read: %d after one untimed first call; writes: %d each, the first one counted\n\n", runs,
              writes);

  // `fixed` keeps its own copy of the arguments and ignores the run number, so every run of such a
  // case asks the same thing.
  auto fixed = [](json a) { return [a](int) { return a; }; };
  auto dated = [&](const Range& r) { return json{{"from", r.from}, {"to", r.to}}; };
  std::vector<Case> cases = {
      {"get_products", "", fixed(json::object())},
      {"get_stock_levels", "", fixed(json::object())},
      {"get_stock_report", "", fixed(json::object())},
      {"list_receipts", "", fixed(json::object())},
      {"list_shift_sales", fmt::format("busiest shift ({} sales)", busy_count), fixed({{"shiftId", busy_shift}}),
       busy_user},
      {"get_sale_detail", "a different sale each run",
       [&](int i) {
         return json{{"saleId", detail_ids[i]}};
       }},
  };
  for (const auto& [label, range] : {std::pair{"one month", month}, std::pair{"whole range", all}}) {
    cases.push_back({"get_revenue_report", label, fixed(dated(range))});
    // Two separate copies, since each gets its own groupBy while the range stays the same.
    json day = dated(range), by_month = dated(range);
    day["groupBy"] = "day";
    by_month["groupBy"] = "month";
    cases.push_back({"get_revenue_chart", std::string("day, ") + label, fixed(day)});
    cases.push_back({"get_revenue_chart", std::string("month, ") + label, fixed(by_month)});
    cases.push_back({"get_products_report", label, fixed(dated(range))});
    cases.push_back({"list_sales_history", label, fixed(dated(range))});
  }

  // The SQL layer warns of every statement that runs over a second; those warnings are gathered per
  // command and listed after the table instead of going to the screen between its rows.
  varno::log::Capture capture;
  std::vector<SlowStatement> slow;
  print_header();
  for (const auto& c : cases) {
    capture.clear();
    // Logging in comes before the clock starts, so it is not part of the first call's time.
    if (!c.as_user.empty()) shop.login_as(c.as_user);
    auto t0 = Clock::now();
    varno::Reply first = shop.call(c.command, c.args(0));
    // The first call has its own column and stays out of `ms`, so whatever it alone has to load
    // cannot move the median or the p95.
    double first_ms = ms_since(t0);
    std::vector<double> ms;
    for (int i = 1; i <= runs; ++i) {
      t0 = Clock::now();
      shop.call(c.command, c.args(i));
      ms.push_back(ms_since(t0));
    }
    // Cases with an empty `as_user` count on the owner being logged in, so the owner is restored
    // before the next one.
    if (!c.as_user.empty()) shop.login_as(shop.owner());
    print_row(c.command, c.label.empty() ? "-" : c.label, stats_of(ms), first_ms, answer_size(first.json));
    gather_slow(capture, c.command + (c.label.empty() ? "" : ", " + c.label), slow);
  }

  // Writers: one-unit cash sales into the owner's shift, then full returns of earlier sales spread over
  // the whole history (each sale can be returned once), into the same shift.
  SaleMaker maker(shop);
  capture.clear();  // the setup's own statements are not the commands'
  std::vector<double> sale_ms;
  for (int i = 0; i < writes; ++i) {
    // The arguments are made before the clock starts; only the dispatcher's call is timed.
    json args = maker.next();
    auto t0 = Clock::now();
    shop.call("create_sale", args);
    sale_ms.push_back(ms_since(t0));
  }
  // front() needs at least one sale, which main ensures by raising `writes` to 1 or more. Unlike
  // the reads, the first call is also part of the statistics.
  double first_sale = sale_ms.front();
  print_row("create_sale", "1 line, cash", stats_of(sale_ms), first_sale, "-");
  gather_slow(capture, "create_sale", slow);

  // Queried after the create_sale loop, so completed sales made there can be among these. The list
  // is read to its end before the first return is made, so the returns do not change it while it
  // is walked.
  std::vector<std::pair<std::string, std::string>> returnable;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(
        "SELECT s.id, s.total FROM sales s WHERE s.status = 'completed' "
        "AND NOT EXISTS (SELECT 1 FROM returns r WHERE r.sale_id = s.id) ORDER BY s.id");
    while (st.step()) returnable.emplace_back(st.text(0), st.text(1));
  }
  capture.clear();
  std::vector<double> return_ms;
  // With 1000 returnable sales and 200 writes this takes every fifth one: indexes 0, 5, 10 and so
  // on to 995.
  for (const auto& [sale_id, total] : spread(returnable, static_cast<std::size_t>(writes))) {
    // The refund is the sale's stored total, passed on as the text that was read, with no
    // conversion to a number that could round it.
    json args = {{"saleId", sale_id},
                 {"shiftId", maker.shift_id()},
                 {"payments", json::array({{{"paymentMethodId", maker.cash_method()}, {"amount", total}}})}};
    auto t0 = Clock::now();
    shop.call("create_return", args);
    return_ms.push_back(ms_since(t0));
  }
  // With no sale left to return there are no times, and front() on an empty vector would be
  // undefined, so the row is left out.
  if (!return_ms.empty())
    print_row("create_return", "whole earlier sale, cash", stats_of(return_ms), return_ms.front(), "-");
  gather_slow(capture, "create_return", slow);

  std::printf("\nstatements over 1 s while timing (the SQL layer's \"slow statement\" warnings):\n");
  if (slow.empty()) std::printf("  none\n");
  // Only the first 240 bytes of each statement are printed, to keep long queries readable.
  for (const auto& s : slow)
    std::printf("  %s: %zux, max %.2f s, %s rows: %s\n", s.where.c_str(), s.count, s.max_s, s.rows.c_str(),
                s.sql.substr(0, 240).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string db_file;
  int runs = 11, writes = 200;
  bool usage = false;
  for (int i = 1; i < argc && !usage; ++i) {
    // An option matches only when a value follows it, so a trailing `--runs` falls through to the
    // usage message, as does a second file name.
    auto opt = [&](const char* name) { return std::strcmp(argv[i], name) == 0 && i + 1 < argc; };
    // `++i` steps over the value so the loop does not read it as a file name. atoi gives 0 for
    // text that is not a number, which max() raises to 1.
    if (opt("--runs"))
      runs = std::max(1, std::atoi(argv[++i]));
    else if (opt("--writes"))
      writes = std::max(1, std::atoi(argv[++i]));
    else if (argv[i][0] != '-' && db_file.empty())
      db_file = argv[i];
    else
      usage = true;
  }
  // Exit code 2 means wrong arguments; 1 means the run itself threw.
  if (usage || db_file.empty()) {
    std::fprintf(stderr, "usage: %s <db file> [--runs N] [--writes M]\n", argv[0]);
    return 2;
  }
  varno::log::set_filter("error");
  try {
    return run(db_file, runs, writes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_commands: %s\n", e.what());
    return 1;
  }
}
