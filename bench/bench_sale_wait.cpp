// Where a sale's time goes while a long report or a snapshot reads the database: on a private copy of a
// database file (write-ahead logging, as the program keeps its own), 5-line cash sales go through the real
// dispatcher, alone, while the longest of the big reports runs and while create_backup takes a snapshot.
// Each sale is cut into the statements it ran (traced on every connection from its first step to its end)
// and the write-ahead log checkpoints that ran on its thread; the rest of its time (pool, locks, C++) is
// what is left. Beside each sale, on the same thread, its floor is timed: the same 12 rows a 5-line sale
// writes (header, lines, stock movements, payment) inserted into the same tables, with their indexes, in one
// BEGIN IMMEDIATE ... COMMIT on a connection of the same pool, without the command's reads and checks. The
// sqlite3 shell writes the same rows on the same file at the end, in the same journal mode.
// Usage: bench_sale_wait <db file> [--sales N] [--overlaps K] [--sqlite3 PATH]
//   (defaults: 100 sales alone, 2 reports and 2 snapshots overlapped by sales, /usr/bin/sqlite3)
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "bench_support.h"
#include "core/log.h"
#include "core/time.h"
#include "core/ulid.h"
#include "db/sqlite.h"
#include "modules/backup/snapshot.h"
#include "shell_quote.h"

namespace {

using namespace varno::bench;
using nlohmann::json;
namespace fs = std::filesystem;

// ---- What one thread's statements and checkpoints cost ----

struct Event {
  std::string what;
  Clock::time_point start, end;
  double ms() const { return std::chrono::duration<double, std::milli>(end - start).count(); }
};

std::string kind_of(std::string_view sql);

// Every statement and checkpoint of every connection, with the thread that ran it. The dispatcher runs a
// command on a thread of its own pool, so a call's events are found afterwards: those of the thread that
// wrote its first row, within the call's time.
struct Recorded {
  std::thread::id thread;
  Event event;
  int log_pages = 0;
};

class Recorder {
 public:
  void started(sqlite3_stmt* stmt) {
    std::lock_guard lk(mu_);
    running_.emplace(std::pair{std::this_thread::get_id(), stmt}, Clock::now());
  }
  void ended(sqlite3_stmt* stmt) {
    auto now = Clock::now();
    const char* sql = sqlite3_sql(stmt);
    std::lock_guard lk(mu_);
    auto it = running_.find({std::this_thread::get_id(), stmt});
    if (it == running_.end()) return;
    events_.push_back({it->first.first, {kind_of(sql ? sql : ""), it->second, now}, 0});
    running_.erase(it);
  }
  void checkpoint(Clock::time_point start, int frames) {
    auto now = Clock::now();
    std::lock_guard lk(mu_);
    events_.push_back({std::this_thread::get_id(), {"checkpoint in the commit", start, now}, frames});
  }
  void commit_seen(int pages) {
    std::lock_guard lk(mu_);
    events_.push_back({std::this_thread::get_id(), {"log pages", Clock::now(), Clock::now()}, pages});
  }
  // The events of the thread that ran `marker` between `from` and `to`, in that window.
  std::vector<Recorded> of_call(const std::string& marker, Clock::time_point from, Clock::time_point to) {
    std::lock_guard lk(mu_);
    std::optional<std::thread::id> who;
    for (const auto& r : events_)
      if (r.event.what == marker && r.event.start >= from && r.event.end <= to) who = r.thread;
    std::vector<Recorded> out;
    if (!who) return out;
    for (const auto& r : events_)
      if (r.thread == *who && r.event.start >= from && r.event.end <= to) out.push_back(r);
    return out;
  }
  void forget_before(Clock::time_point t) {
    std::lock_guard lk(mu_);
    std::erase_if(events_, [&](const Recorded& r) { return r.event.end < t; });
  }

 private:
  struct KeyHash {
    std::size_t operator()(const std::pair<std::thread::id, sqlite3_stmt*>& k) const {
      return std::hash<std::thread::id>{}(k.first) ^ std::hash<void*>{}(k.second);
    }
  };
  std::mutex mu_;
  std::unordered_map<std::pair<std::thread::id, sqlite3_stmt*>, Clock::time_point, KeyHash> running_;
  std::vector<Recorded> events_;
};
Recorder g_recorder;

std::string kind_of(std::string_view sql) {
  static const std::pair<const char*, const char*> known[] = {
      {"BEGIN", "BEGIN IMMEDIATE"},
      {"COMMIT", "COMMIT"},
      {"ROLLBACK", "ROLLBACK"},
      {"FROM stock_movements WHERE rowid >", "stock balance rows"},
      {"FROM users", "session check"},
      {"INSERT INTO sales (id, shift_id, total, created_at)", "floor insert"},
      {"INSERT INTO sales ", "sale header insert"},
      {"INSERT", "inserts"},
  };
  for (const auto& [phrase, name] : known)
    if (sql.find(phrase) != std::string_view::npos) return name;
  return "other reads";
}

int on_wal_commit(void*, sqlite3* db, const char* name, int frames);

// SQLite sets its automatic checkpoint on a connection after the automatic extensions have run, so the
// timed one replaces it at the connection's first statement. A program that sets a hook of its own (the
// pool's background checkpoint) does so after opening, and its hook stays.
bool g_time_checkpoints = false;

void take_over_checkpoints(sqlite3* db) {
  static std::mutex mu;
  static std::unordered_map<sqlite3*, bool> seen;
  std::lock_guard lk(mu);
  if (seen.emplace(db, true).second) sqlite3_wal_hook(db, on_wal_commit, nullptr);
}

int on_trace(unsigned type, void*, void* p, void*) {
  auto* stmt = static_cast<sqlite3_stmt*>(p);
  if (g_time_checkpoints && type == SQLITE_TRACE_STMT) take_over_checkpoints(sqlite3_db_handle(stmt));
  // A trigger's statements report their start too; the first start of a statement counts.
  if (type == SQLITE_TRACE_STMT) g_recorder.started(stmt);
  if (type == SQLITE_TRACE_PROFILE) g_recorder.ended(stmt);
  // The pages a transaction wrote to the log: the connection's count of pages written, from its BEGIN to
  // the end of its COMMIT.
  const char* sql = sqlite3_sql(stmt);
  if (sql && (std::strncmp(sql, "BEGIN", 5) == 0 || std::strncmp(sql, "COMMIT", 6) == 0)) {
    int pages = 0, highest = 0;
    bool end = type == SQLITE_TRACE_PROFILE && sql[0] == 'C';
    if (type == SQLITE_TRACE_STMT || end)
      sqlite3_db_status(sqlite3_db_handle(stmt), SQLITE_DBSTATUS_CACHE_WRITE, &pages, &highest, 1);
    if (end) g_recorder.commit_seen(pages);
  }
  return 0;
}

// SQLite's own automatic checkpoint (a PASSIVE checkpoint once the log holds 1000 pages after a commit),
// timed. A connection whose owner sets a hook of its own afterwards replaces this one, as it would replace
// SQLite's.
int on_wal_commit(void*, sqlite3* db, const char* name, int frames) {
  if (frames < 1000) return SQLITE_OK;
  auto start = Clock::now();
  sqlite3_wal_checkpoint(db, name);
  g_recorder.checkpoint(start, frames);
  return SQLITE_OK;
}

int install_probe(sqlite3* db, const char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, on_trace, nullptr);
  return SQLITE_OK;
}

// ---- One timed call with its events ----

struct Timed {
  Clock::time_point start, end;
  bool ok = true;
  std::string error;
  std::vector<Event> events;
  int log_pages = 0;
  double ms() const { return std::chrono::duration<double, std::milli>(end - start).count(); }
  bool overlaps(Clock::time_point from, Clock::time_point to) const { return start < to && end > from; }
  // Milliseconds spent in events of this kind.
  // A checkpoint that ran inside a COMMIT's own time counts as the checkpoint's only.
  double in(std::string_view what) const {
    double sum = 0;
    for (const auto& e : events) {
      if (e.what != what) continue;
      sum += e.ms();
      if (what != "COMMIT") continue;
      for (const auto& c : events)
        if (c.what == "checkpoint in the commit" && c.start >= e.start && c.end <= e.end) sum -= c.ms();
    }
    return sum;
  }
};

// The call's whole time, and the events of the thread that ran `marker` (a statement kind) inside it.
template <class F>
Timed probed(const std::string& marker, F&& body) {
  Timed t;
  t.start = Clock::now();
  try {
    body();
  } catch (const std::exception& e) {
    t.ok = false;
    t.error = e.what();
  }
  t.end = Clock::now();
  for (auto& r : g_recorder.of_call(marker, t.start, t.end)) {
    t.log_pages = std::max(t.log_pages, r.log_pages);
    t.events.push_back(std::move(r.event));
  }
  std::sort(t.events.begin(), t.events.end(), [](const Event& a, const Event& b) { return a.start < b.start; });
  return t;
}

// ---- The sales and the floor ----

// The rows a sale writes, as statements with their values: the floor runs them bound, the shell as text.
struct Row {
  const char* sql;
  std::vector<std::string> values;
};

// The 12 rows of a sale made from `args` (SaleMaker's), with fresh ids. The header names its time itself, so
// its statement is not the command's and the floor's rows are told apart from a sale's.
std::vector<Row> rows_of(const json& args) {
  std::string sale = varno::new_ulid(), total = args["payments"][0]["amount"];
  std::vector<Row> rows;
  rows.push_back({"INSERT INTO sales (id, shift_id, total, created_at) VALUES (?, ?, ?, ?)",
                  {sale, args["shiftId"], total, varno::timeutil::utc_now_text()}});
  for (const auto& l : args["lines"])
    rows.push_back(
        {"INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) "
         "VALUES (?, ?, ?, ?, ?, ?)",
         {varno::new_ulid(), sale, l["productId"], l["quantity"], l["pricePerUnit"], l["pricePerUnit"]}});
  for (const auto& l : args["lines"])
    rows.push_back(
        {"INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id) "
         "VALUES (?, ?, ?, ?, ?, ?)",
         {varno::new_ulid(), l["productId"], "-1", "0", "sale", sale}});
  rows.push_back(
      {"INSERT INTO sale_payments (id, sale_id, payment_method_id, amount, amount_tendered) "
       "VALUES (?, ?, ?, ?, ?)",
       {varno::new_ulid(), sale, args["payments"][0]["paymentMethodId"], total, total}});
  return rows;
}

// The statement with its values written in, as SQL text literals.
std::string as_text(const Row& row) {
  std::string out;
  std::size_t next = 0;
  for (const char* c = row.sql; *c; ++c) {
    if (*c != '?') {
      out += *c;
      continue;
    }
    out += '\'';
    for (char ch : row.values.at(next++)) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    out += '\'';
  }
  return out + ";";
}

class Seller {
 public:
  Seller(Shop& shop) : shop_(shop), maker_(shop) {}
  Timed sale() {
    json args = maker_.next(5);
    return probed("sale header insert", [&] {
      varno::Reply r = shop_.dispatcher().call("create_sale", args);
      if (!r.ok) throw std::runtime_error(r.json);
    });
  }
  // A sale's 12 rows in one BEGIN IMMEDIATE ... COMMIT.
  Timed floor() {
    auto rows = rows_of(maker_.next(5));
    return probed("floor insert", [&] {
      auto conn = shop_.pool().acquire();
      varno::db::Transaction tx(conn, varno::db::Transaction::Mode::Immediate);
      for (const auto& row : rows) {
        auto st = conn->prepare(row.sql);
        for (std::size_t i = 0; i < row.values.size(); ++i) st.bind(static_cast<int>(i + 1), row.values[i]);
        st.exec();
      }
      tx.commit();
    });
  }
  // The next sale's rows, for the shell.
  std::vector<Row> rows() { return rows_of(maker_.next(5)); }

 private:
  Shop& shop_;
  SaleMaker maker_;
};

struct Pair {
  Timed sale, floor;
};

// A sale, then the floor, until `work` on a second thread has returned; the pairs that overlap its run.
// The log that a long reader held back is copied into the file after it ends, so the sales of the next
// seconds count too.
constexpr auto kAfter = std::chrono::seconds(3);

// A sale, then the floor, until `work` on a second thread has returned and kAfter has passed; the pairs
// that overlap the work or the time after it.
std::vector<Pair> during(Seller& seller, const std::function<void()>& work, Clock::time_point& from,
                         Clock::time_point& to) {
  std::vector<Pair> pairs;
  std::vector<Pair> out;
  sell_during(
      [&] {
        Pair p{seller.sale(), seller.floor()};
        g_recorder.forget_before(p.sale.start);
        pairs.push_back(p);
        return TimedCall{p.sale.start, p.sale.end, p.sale.ok, p.sale.error};
      },
      [&] {
        from = Clock::now();
        work();
        to = Clock::now();
        std::this_thread::sleep_for(kAfter);
      },
      2);
  for (auto& p : pairs)
    if (p.sale.overlaps(from, to + kAfter)) out.push_back(std::move(p));
  return out;
}

// ---- Printing ----

const char* const kPhases[] = {"session check", "stock balance rows",      "BEGIN IMMEDIATE",
                               "other reads",   "sale header insert",      "inserts",
                               "COMMIT",        "checkpoint in the commit"};

void print_header() { std::printf("  %-44s %5s %9s %9s %9s %7s\n", "", "n", "median", "p95", "max", "failed"); }

void print_stats(const std::string& label, const std::vector<Timed>& calls) {
  std::vector<double> ms;
  std::size_t failed = 0;
  for (const auto& t : calls) t.ok ? ms.push_back(t.ms()) : static_cast<void>(++failed);
  Stats s = stats_of(ms);
  std::printf("  %-44s %5zu %9.2f %9.2f %9.2f %7zu\n", label.c_str(), s.n, s.median, s.p95, s.max, failed);
}

// Where the slowest sales' time went: each phase's milliseconds and what no statement accounts for.
void print_slowest(const std::vector<Pair>& pairs, std::size_t count) {
  std::vector<const Pair*> by_time;
  for (const auto& p : pairs) by_time.push_back(&p);
  std::sort(by_time.begin(), by_time.end(), [](auto* a, auto* b) { return a->sale.ms() > b->sale.ms(); });
  if (by_time.size() > count) by_time.resize(count);
  std::printf("  the slowest sales, ms by phase (statements from first step to end; \"rest\": pool, locks, C++):\n");
  std::printf("    %8s", "total");
  for (const char* ph : kPhases) std::printf(" %10.10s", ph);
  std::printf(" %8s %9s %10s %10s\n", "rest", "floor ms", "log pages", "floor's");
  for (const auto* p : by_time) {
    const Timed& t = p->sale;
    double accounted = 0;
    std::printf("    %8.1f", t.ms());
    for (const char* ph : kPhases) {
      double v = t.in(ph);
      accounted += v;
      std::printf(" %10.1f", v);
    }
    std::printf(" %8.1f %9.1f %10d %10d\n", t.ms() - accounted, p->floor.ms(), t.log_pages, p->floor.log_pages);
  }
}

// The slowest call's statements in time order, with the gaps between them over 2 ms.
void print_timeline(const Timed& t) {
  std::printf("  the slowest sale's timeline (ms from its start):");
  Clock::time_point last = t.start;
  int shown = 0;
  for (const auto& e : t.events) {
    if (e.what == "log pages") continue;
    double gap = std::chrono::duration<double, std::milli>(e.start - last).count();
    if (gap > 2) std::printf(" [gap %.1f]", gap);
    if (e.ms() > 2 || ++shown <= 3)
      std::printf(" %s@%.1f+%.1f", e.what.c_str(), std::chrono::duration<double, std::milli>(e.start - t.start).count(),
                  e.ms());
    last = std::max(last, e.end);
  }
  double tail = std::chrono::duration<double, std::milli>(t.end - last).count();
  std::printf(" [to the answer %.1f]\n", tail);
}

void print_block(const std::string& title, const std::vector<Pair>& pairs) {
  std::vector<Timed> sales, floors;
  std::size_t checkpoints = 0;
  for (const auto& p : pairs) {
    sales.push_back(p.sale);
    floors.push_back(p.floor);
    checkpoints += p.sale.in("checkpoint in the commit") > 0 || p.floor.in("checkpoint in the commit") > 0;
  }
  std::printf("\n%s:\n", title.c_str());
  print_header();
  print_stats("create_sale, 5 lines (whole call)", sales);
  std::vector<Timed> commit_only;
  for (const auto& t : sales) {
    Timed c = t;
    c.end = c.start + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double, std::milli>(t.in("COMMIT") + t.in("checkpoint in the commit")));
    commit_only.push_back(c);
  }
  print_stats("  its COMMIT with any checkpoint in it", commit_only);
  print_stats("floor: the sale's 12 rows, BEGIN IMMEDIATE..COMMIT", floors);
  std::printf("  pairs with a checkpoint inside a commit: %zu of %zu\n", checkpoints, pairs.size());
  print_slowest(pairs, 5);
  auto slowest = std::max_element(pairs.begin(), pairs.end(),
                                  [](const Pair& a, const Pair& b) { return a.sale.ms() < b.sale.ms(); });
  if (slowest != pairs.end()) print_timeline(slowest->sale);
  std::fflush(stdout);
}

// The sqlite3 shell's time for a sale's 12 rows in one transaction on the same file, in its journal mode,
// with synchronous FULL as the program's connections: `runs` transactions in one shell, timed as a whole,
// less the same shell opening the file and running nothing, divided by `runs`. (The shell's .timer shows
// whole milliseconds, too coarse for one transaction.)
double shell_floor_ms(const std::string& sqlite3, const std::string& db, Seller& seller, int runs) {
  auto shell_ms = [&](const std::string& script) {
    std::string path = db + ".floor.sql";
    {
      std::FILE* f = std::fopen(path.c_str(), "w");
      if (!f) return -1.0;
      std::fputs(script.c_str(), f);
      std::fclose(f);
    }
    std::string cmd =
        fmt::format("{} {} < {} > /dev/null 2>&1", shell_quote(sqlite3), shell_quote(db), shell_quote(path));
    auto t0 = Clock::now();
    int rc = std::system(cmd.c_str());
    double ms = ms_since(t0);
    fs::remove(path);
    return rc == 0 ? ms : -1.0;
  };
  std::string head = "PRAGMA synchronous = FULL;\nPRAGMA foreign_keys = ON;\n", script = head;
  for (int r = 0; r < runs; ++r) {
    script += "BEGIN IMMEDIATE;\n";
    for (const auto& row : seller.rows()) script += as_text(row) + "\n";
    script += "COMMIT;\n";
  }
  std::vector<double> bare;
  for (int i = 0; i < 5; ++i) bare.push_back(shell_ms(head + "SELECT 1;\n"));
  double whole = shell_ms(script);
  if (whole < 0) return -1;
  return (whole - stats_of(bare).median) / runs;
}

struct Options {
  std::string db_file, sqlite3 = "/usr/bin/sqlite3";
  int sales = 100, overlaps = 2;
};

int run(const Options& o) {
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(install_probe));
  g_time_checkpoints = true;
  TempCopy copy(o.db_file);
  Shop shop(copy.path(), "wal");
  Sample sample = sample_of(shop.pool());
  const Range& all = sample.all;
  std::printf("bench_sale_wait: copy %s of %s (%llu bytes), journal mode wal\n", copy.path().c_str(), o.db_file.c_str(),
              static_cast<unsigned long long>(fs::file_size(copy.path())));
  std::printf("%lld sales, %lld sale lines, %lld products, %lld stock movements; %s..%s\n", sample.sales, sample.lines,
              sample.products, sample.movements, all.from.c_str(), all.to.c_str());

  // The longest of the big reads, each timed once after a first call.
  json range = {{"from", all.from}, {"to", all.to}};
  std::vector<std::pair<std::string, json>> reads = {{"get_products_report", range},
                                                     {"get_revenue_report", range},
                                                     {"list_sales_history", range},
                                                     {"get_stock_report", json::object()}};
  std::string longest;
  json longest_args;
  double longest_ms = -1;
  for (const auto& [name, args] : reads) {
    shop.call(name, args);
    auto t0 = Clock::now();
    shop.call(name, args);
    double ms = ms_since(t0);
    std::printf("  %-22s %9.1f ms\n", name.c_str(), ms);
    if (ms > longest_ms) longest_ms = ms, longest = name, longest_args = args;
  }

  Seller seller(shop);
  for (int i = 0; i < 10; ++i) seller.sale(), seller.floor();  // warm-up: the balance is built here
  std::vector<Pair> alone;
  for (int i = 0; i < o.sales; ++i) alone.push_back({seller.sale(), seller.floor()});
  print_block("alone", alone);

  auto wal_mb = [&] {
    std::error_code ec;
    auto n = fs::file_size(copy.path() + "-wal", ec);
    return ec ? 0.0 : static_cast<double>(n) / 1e6;
  };
  std::printf("  write-ahead log after the sales alone: %.1f MB\n", wal_mb());

  std::vector<Pair> in_report, in_snapshot;
  std::vector<std::string> report_ms, snapshot_ms;
  for (int k = 0; k < o.overlaps; ++k) {
    Clock::time_point from, to;
    auto got = during(
        seller, [&] { shop.call(longest, longest_args); }, from, to);
    report_ms.push_back(fmt::format("{:.0f}", std::chrono::duration<double, std::milli>(to - from).count()));
    in_report.insert(in_report.end(), got.begin(), got.end());
  }
  print_block(fmt::format("while {} (whole range) runs and {} s after: {:.0f} ms alone, {} ms with sales", longest,
                          kAfter.count(), longest_ms, fmt::join(report_ms, ", ")),
              in_report);
  std::printf("  write-ahead log after the reports: %.1f MB\n", wal_mb());

  for (int k = 0; k < o.overlaps; ++k) {
    Clock::time_point from, to;
    std::string target = (copy.dir() / fmt::format("snapshot-{}.db", k)).string();
    auto got = during(
        seller, [&] { varno::backup::create_backup(shop.pool(), shop.path(), target); }, from, to);
    fs::remove(target);
    snapshot_ms.push_back(fmt::format("{:.0f}", std::chrono::duration<double, std::milli>(to - from).count()));
    in_snapshot.insert(in_snapshot.end(), got.begin(), got.end());
  }
  print_block(fmt::format("while create_backup takes a snapshot and {} s after: {} ms each", kAfter.count(),
                          fmt::join(snapshot_ms, ", ")),
              in_snapshot);
  std::printf("  write-ahead log after the snapshots: %.1f MB\n", wal_mb());

  shop.pool().close_and_wait();
  std::printf(
      "\nsqlite3 shell, a sale's 12 rows in one transaction, synchronous FULL, same file, journal mode wal: "
      "%.2f ms a transaction (mean of 50)\n",
      shell_floor_ms(o.sqlite3, copy.path(), seller, 50));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  return varno::bench::bench_main(
      argc, argv, "bench_sale_wait", "<db file> [--sales N] [--overlaps K] [--sqlite3 PATH]", o.db_file,
      [&](varno::bench::BenchArgs& a) {
        if (a.with_value("--sales"))
          o.sales = std::max(1, std::atoi(a.value()));
        else if (a.with_value("--overlaps"))
          o.overlaps = std::max(1, std::atoi(a.value()));
        else if (a.with_value("--sqlite3"))
          o.sqlite3 = a.value();
        else
          return false;
        return true;
      },
      [] { return true; }, [&] { return run(o); });
}
