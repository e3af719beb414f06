// The first sale of the morning, made while the start-up backup takes its snapshot: on a private copy of a
// database file (write-ahead logging, as the program keeps its own), create_backup starts as the daily
// backup does at start-up, and one 5-line cash sale, then one login, goes through the real dispatcher at a
// chosen moment after it began; each moment gets a snapshot of its own. Beside each wait are the same sale
// and login with no snapshot running, timed in the same run (the "idle" columns). Before each snapshot,
// and before each idle sale, the log is emptied, as the program finds it at start. With --cold the file's pages are
// dropped from the page cache before each snapshot, as after a reboot. At the end a snapshot taken with no
// sale beside it is compared byte for byte with a plain VACUUM INTO of the same state. With --dirty a copy
// of the file is made, not flushed, just before each snapshot (what a harness that copies the file before
// it starts the program leaves in the page cache). With --start each snapshot begins with the file opened
// anew and the start-up's background build of the stock balance and sale-line counts, so the sale may be
// the first of its process, as the first sale of the morning is; --no-build leaves that build out (the
// first sale then reads the whole journal itself, as before the start-up built it). In every round, after
// the sale's snapshot, a second one begun the same way has the sale's rows written again through plain
// SQLite at the same moment (the "plain ms" column, first_sale/plain_sale.h). That column writes beside the
// program's own snapshot; the floor the sale is held against is a third snapshot of each round, SQLite alone
// (first_sale/floor.h): a plain VACUUM INTO of the same file written out every 10 ms (sync_file_range
// alone), with plain SQLite committing the same rows every 250 ms beside it (the "floor ms" column: the
// commit begun nearest the moment; the summary takes the longest begun between the first and the last).
// Usage: bench_first_sale <db file> [--at 0.2,1,2,4] [--idle N] [--cold] [--dirty] [--start [--no-build]]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/startup.h"
#include "bench_support.h"
#include "core/log.h"
#include "db/wal_guard.h"
#include "first_sale/floor.h"
#include "first_sale/plain_sale.h"
#include "modules/backup/snapshot.h"
#include "modules/users/pin.h"
#include "statement_trace.h"

namespace {

using namespace varno::bench;
namespace fs = std::filesystem;

// ---- Where each call's time went ----

// The process's statement trace: every statement of every connection.
StatementTrace& statements() {
  static StatementTrace& trace = StatementTrace::install({false, {}, {}});
  return trace;
}

// A call's time by what its thread ran: its statements by kind, and what it spent outside any statement
// (the dispatcher, the pool, the checks in C++, waits for the processor).
struct Breakdown {
  double begin = 0, reads = 0, writes = 0, commit = 0, outside = 0;
};

// ---- The calls ----

struct Call {
  double ms = 0, commit = 0;
  bool ok = true;
  Breakdown parts;
};

Call timed(Shop& shop, const char* name, const nlohmann::json& args) {
  auto start = Clock::now();
  varno::Reply r = shop.dispatcher().call(name, args);
  auto end = Clock::now();
  Call c{std::chrono::duration<double, std::milli>(end - start).count(), 0, r.ok, {}};
  // The statements of the thread that ran the call's COMMIT (none for a call that wrote nothing).
  const auto ran = statements().of_call([](const Traced& t) { return t.sql.starts_with("COMMIT"); }, start, end);
  double in_statements = 0;
  for (const auto& t : ran) {
    const double ms = t.ms();
    in_statements += ms;
    if (t.sql.starts_with("BEGIN")) {
      c.parts.begin += ms;
    } else if (t.sql.starts_with("COMMIT")) {
      c.parts.commit += ms;
      c.commit = std::max(c.commit, ms);
    } else if (t.sql.starts_with("SELECT") || t.sql.starts_with("WITH") || t.sql.starts_with("PRAGMA")) {
      c.parts.reads += ms;
    } else {
      c.parts.writes += ms;
    }
  }
  c.parts.outside = c.ms - in_statements;
  return c;
}

// Writes the file's dirty pages and drops its cached ones, so the next reads come from the disk.
void drop_from_cache(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fdatasync(fd);
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

bool same_bytes(const std::string& a, const std::string& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
      return false;
  }
  return fa.eof() && fb.eof();
}

struct Options {
  std::string db_file;
  std::vector<double> at = {0.2, 1, 2, 3, 4, 5, 6};
  int idle = 20;  // sales with no snapshot running
  bool cold = false, dirty = false, start = false, build = true;
};

int run(const Options& o) {
  statements();
  std::printf("load average at the start: %s\n", load_average().c_str());
  TempCopy copy(o.db_file);
  // As the program's start does before it opens the file: the log's record is kept from here on (a new
  // log's header is announced in it, on storage, in the commit that begins the log).
  if (o.start) varno::db::claim_write_ahead_log(copy.path());
  Shop shop(copy.path(), "wal");
  Sample sample = sample_of(shop.pool());
  std::printf("bench_first_sale: copy of %s (%llu bytes), journal mode wal%s\n", o.db_file.c_str(),
              static_cast<unsigned long long>(fs::file_size(copy.path())),
              o.cold ? ", the file dropped from the page cache before each snapshot" : "");
  std::printf("%lld sales, %lld sale lines, %lld products, %lld stock movements\n", sample.sales, sample.lines,
              sample.products, sample.movements);
  {
    auto conn = shop.pool().acquire();
    conn->execute("UPDATE users SET pin_hash = ? WHERE id = ?", varno::users::hash_pin(shop.owner(), "1234"),
                  shop.owner());
  }
  SaleMaker maker(shop);
  const nlohmann::json login = {{"userId", shop.owner()}, {"pin", "1234"}};
  auto sale = [&] { return timed(shop, "create_sale", maker.next(5)); };

  // At start the log is empty (the last connection of the previous run copied it back and removed it), so
  // the first commit grows the log file: a change the file system's journal must commit.
  auto empty_log = [&] {
    auto conn = shop.pool().acquire();
    auto st = conn->prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    while (st.step()) {
    }
  };
  for (int i = 0; i < 5; ++i) sale(), timed(shop, "authenticate", login);  // the balance is built here
  std::vector<double> idle_sale, idle_commit, idle_login;
  for (int i = 0; i < o.idle; ++i) {
    empty_log();
    Call s = sale();
    idle_sale.push_back(s.ms);
    idle_commit.push_back(s.commit);
    idle_login.push_back(timed(shop, "authenticate", login).ms);
  }
  Stats is = stats_of(idle_sale), ic = stats_of(idle_commit), il = stats_of(idle_login);

  // The floor of a sale during the snapshot: the same rows through plain SQLite, during the same snapshot.
  varno::bench::PlainSale plain_writer(copy.path());
  std::printf("\n%8s %10s %10s %10s %10s %10s %12s %12s %12s %12s %12s\n", "at s", "sale ms", "commit ms", "login ms",
              "plain ms", "floor ms", "idle sale", "idle commit", "idle login", "snapshot ms", "floor snap");
  std::printf("%8s %10s %10s %10s %10s %10s %12s %12s %12s %12s %12s\n", "", "", "", "", "", "", "median/max",
              "median/max", "median/max", "", "ms");
  double worst_sale = 0, worst_login = 0, worst_plain = 0, worst_floor = 0;
  const double span_from = *std::min_element(o.at.begin(), o.at.end()),
               span_to = *std::max_element(o.at.begin(), o.at.end());
  // With --start each round opens the file anew, as the program's start does, with nothing built yet.
  std::optional<Shop> started_shop;
  std::optional<SaleMaker> started_maker;
  // One snapshot as at start, with `at_moment` run `at` seconds after it began; answers how long the
  // snapshot took and whether it was still running at that moment.
  auto in_snapshot = [&](std::size_t k, const std::function<void(Shop&, SaleMaker&)>& at_moment) {
    // Let the checkpoint copy back what the last round's sale wrote, as a fresh start finds the file.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    empty_log();
    Shop* round = &shop;
    SaleMaker* round_maker = &maker;
    if (o.start) {
      started_maker.reset();
      started_shop.reset();
      started_shop.emplace(copy.path(), "wal");
      started_maker.emplace(*started_shop);
      round = &*started_shop;
      round_maker = &*started_maker;
    }
    if (o.cold) drop_from_cache(copy.path());
    if (o.dirty) {
      // What a test harness leaves when it copies the file just before it starts the program.
      fs::remove(copy.dir() / "dirty.db");
      fs::copy_file(o.db_file, copy.dir() / "dirty.db");
    }
    std::string target = (copy.dir() / fmt::format("backup-{}.db", k)).string();
    auto started = Clock::now();
    if (o.start && o.build) varno::build_kept_totals(round->shared_pool());
    auto snapshot = std::async(std::launch::async, [&] {
      varno::backup::create_backup(round->pool(), round->path(), target);
      return ms_since(started);
    });
    std::this_thread::sleep_until(started +
                                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.at[k])));
    bool running = snapshot.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    at_moment(*round, *round_maker);
    double snap_ms = snapshot.get();
    fs::remove(target);
    return std::pair(snap_ms, running);
  };
  std::vector<Breakdown> sale_parts;
  for (std::size_t k = 0; k < o.at.size(); ++k) {
    Call s, l;
    const auto [snap_ms, running] = in_snapshot(k, [&](Shop& round, SaleMaker& round_maker) {
      s = timed(round, "create_sale", round_maker.next(5));
      l = timed(round, "authenticate", login);
    });
    // The floor: a snapshot of its own, begun the same way, with the plain writer at the same moment.
    double p = -1;
    const auto [plain_snap_ms, plain_running] =
        in_snapshot(k, [&](Shop&, SaleMaker&) { p = plain_writer.write_again(); });
    (void)plain_snap_ms;
    // The floor: SQLite alone, begun as the rounds above are.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    empty_log();
    const std::string floor_target = (copy.dir() / fmt::format("floor-{}.db", k)).string();
    const varno::bench::FloorRun floor = varno::bench::plain_floor(copy.path(), floor_target);
    fs::remove(floor_target);
    double f = -1, nearest = 1e9;
    for (const auto& c : floor.commits)
      if (std::abs(c.at_s - o.at[k]) < nearest) nearest = std::abs(c.at_s - o.at[k]), f = c.ms;
    worst_floor = std::max(worst_floor, floor.longest(span_from - 0.125, span_to + 0.125));
    sale_parts.push_back(s.parts);
    if (running) worst_sale = std::max(worst_sale, s.ms), worst_login = std::max(worst_login, l.ms);
    if (plain_running) worst_plain = std::max(worst_plain, p);
    std::printf("%8.1f %10.1f %10.1f %10.1f %10.1f %10.1f %5.1f/%6.1f %5.1f/%6.1f %5.1f/%6.1f %12.0f %12.0f%s%s\n",
                o.at[k], s.ms, s.commit, l.ms, p, f, is.median, is.max, ic.median, ic.max, il.median, il.max, snap_ms,
                floor.vacuum_ms, running ? "" : "  (snapshot over before the sale)",
                s.ok && l.ok && p >= 0 && floor.ok ? "" : "  FAILED");
  }
  for (std::size_t k = 0; k < o.at.size(); ++k) {
    const Breakdown& b = sale_parts[k];
    std::printf(
        "sale at %.1f s: BEGIN IMMEDIATE %.1f, reads %.1f, writes %.1f, COMMIT %.1f, outside statements %.1f ms\n",
        o.at[k], b.begin, b.reads, b.writes, b.commit, b.outside);
  }
  std::printf("longest sale during a snapshot: %.1f ms, longest login: %.1f ms\n", worst_sale, worst_login);
  std::printf("longest plain SQLite sale beside the program's snapshots: %.1f ms; sale / plain: %.2f\n", worst_plain,
              worst_plain > 0 ? worst_sale / worst_plain : 0.0);
  std::printf(
      "the floor, SQLite alone beside a paced VACUUM INTO: longest commit begun %.1f-%.1f s in %.1f ms; sale / floor: "
      "%.2f\n",
      span_from, span_to, worst_floor, worst_floor > 0 ? worst_sale / worst_floor : 0.0);
  started_maker.reset();
  started_shop.reset();

  // The file a snapshot writes, against SQLite's own copy of the same state.
  std::string ours = (copy.dir() / "ours.db").string(), plain = (copy.dir() / "plain.db").string();
  varno::backup::create_backup(shop.pool(), shop.path(), ours);
  {
    auto conn = shop.pool().acquire();
    auto st = conn->prepare("VACUUM main INTO ?");
    st.bind(1, plain);
    st.exec();
  }
  std::printf("snapshot byte for byte equal to a plain VACUUM INTO of the same state: %s\n",
              same_bytes(ours, plain) ? "yes" : "NO");
  fs::remove(ours);
  fs::remove(plain);
  std::printf("load average at the end: %s\n", load_average().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  return varno::bench::bench_main(
      argc, argv, "bench_first_sale", "<db file> [--at 0.2,1,2,4] [--idle N] [--cold] [--dirty] [--start [--no-build]]",
      o.db_file,
      [&](varno::bench::BenchArgs& a) {
        if (a.with_value("--at")) {
          o.at.clear();
          std::stringstream list(a.value());
          for (std::string item; std::getline(list, item, ',');) o.at.push_back(std::atof(item.c_str()));
        } else if (a.with_value("--idle")) {
          o.idle = std::max(1, std::atoi(a.value()));
        } else if (a.is("--cold")) {
          o.cold = true;
        } else if (a.is("--dirty")) {
          o.dirty = true;
        } else if (a.is("--start")) {
          o.start = true;
        } else if (a.is("--no-build")) {
          o.build = false;
        } else {
          return false;
        }
        return true;
      },
      [&] { return !o.at.empty(); }, [&] { return run(o); });
}
