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
// The phases and the floor live in sale_wait/.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "bench_support.h"
#include "modules/backup/snapshot.h"
#include "sale_wait/floor.h"
#include "sale_wait/phases.h"

namespace {

using namespace varno::bench;
using namespace varno::bench::sale_wait;
using nlohmann::json;
namespace fs = std::filesystem;

struct Pair {
  Timed sale, floor;
};

// The log that a long reader held back is copied into the file after it ends, so the sales of the next
// seconds count too.
constexpr auto kAfter = std::chrono::seconds(3);

// A sale, then the floor, until `work` on a second thread has returned and kAfter has passed; the pairs
// that overlap the work or the time after it.
std::vector<Pair> during(StatementTrace& trace, Seller& seller, const std::function<void()>& work,
                         Clock::time_point& from, Clock::time_point& to) {
  std::vector<Pair> pairs;
  std::vector<Pair> out;
  sell_during(
      [&] {
        Pair p{seller.sale(), seller.floor()};
        trace.forget_before(p.sale.start);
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
    checkpoints += p.sale.in(kCheckpoint) > 0 || p.floor.in(kCheckpoint) > 0;
  }
  std::printf("\n%s:\n", title.c_str());
  print_header();
  print_stats("create_sale, 5 lines (whole call)", sales);
  std::vector<Timed> commit_only;
  for (const auto& t : sales) {
    Timed c = t;
    c.end = c.start + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double, std::milli>(t.in("COMMIT") + t.in(kCheckpoint)));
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

struct Options {
  std::string db_file, sqlite3 = "/usr/bin/sqlite3";
  int sales = 100, overlaps = 2;
};

int run(const Options& o) {
  StatementTrace& trace = trace_with_timed_checkpoints();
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

  Seller seller(shop, trace);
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
        trace, seller, [&] { shop.call(longest, longest_args); }, from, to);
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
        trace, seller, [&] { varno::backup::create_backup(shop.pool(), shop.path(), target); }, from, to);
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
