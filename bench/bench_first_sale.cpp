// The first sale of the morning, made while the start-up backup takes its snapshot: on a private copy of a
// database file (write-ahead logging, as the program keeps its own), create_backup starts as the daily
// backup does at start-up, and one 5-line cash sale, then one login, goes through the real dispatcher at a
// chosen moment after it began; each moment gets a snapshot of its own. Beside each wait is its floor: the
// same sale and login with no snapshot running, timed in the same run. Before each snapshot, and before
// each sale of the floor, the log is emptied, as the program finds it at start. With --cold the file's pages are
// dropped from the page cache before each snapshot, as after a reboot. At the end a snapshot taken with no
// sale beside it is compared byte for byte with a plain VACUUM INTO of the same state. With --dirty a copy
// of the file is made, not flushed, just before each snapshot (what a harness that copies the file before
// it starts the program leaves in the page cache). With --start each snapshot begins with the file opened
// anew and the start-up's background build of the stock balance and sale-line counts, so the sale may be
// the first of its process, as the first sale of the morning is; --no-build leaves that build out (the
// first sale then reads the whole journal itself, as before the start-up built it). In every round, after
// the sale's snapshot, a second one begun the same way has the sale's rows written again through plain
// SQLite at the same moment (the "plain ms" column, first_sale/plain_sale.h): the floor that the sale is
// held against.
// Usage: bench_first_sale <db file> [--at 0.2,1,2,4] [--floor N] [--cold] [--dirty] [--start [--no-build]]
#include <fcntl.h>
#include <unistd.h>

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
#include "first_sale/plain_sale.h"
#include "modules/backup/snapshot.h"
#include "modules/users/pin.h"
#include "statement_trace.h"

namespace {

using namespace varno::bench;
namespace fs = std::filesystem;

// ---- How long each COMMIT took, on any connection ----

// The process's statement trace, keeping the COMMITs alone.
StatementTrace& commits() {
  static StatementTrace& trace =
      StatementTrace::install({false, [](std::string_view sql) { return sql.starts_with("COMMIT"); }, {}});
  return trace;
}

// The longest COMMIT that began inside [from, to].
double commit_ms(Clock::time_point from, Clock::time_point to) {
  double ms = 0;
  for (const auto& c : commits().taken())
    if (c.ended && c.start >= from && c.start <= to) ms = std::max(ms, c.ms());
  return ms;
}

// ---- The calls ----

struct Call {
  double ms = 0, commit = 0;
  bool ok = true;
};

Call timed(Shop& shop, const char* name, const nlohmann::json& args) {
  auto start = Clock::now();
  varno::Reply r = shop.dispatcher().call(name, args);
  auto end = Clock::now();
  return {std::chrono::duration<double, std::milli>(end - start).count(), commit_ms(start, end), r.ok};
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
  int floor = 20;
  bool cold = false, dirty = false, start = false, build = true;
};

int run(const Options& o) {
  commits();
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
  std::vector<double> floor_sale, floor_commit, floor_login;
  for (int i = 0; i < o.floor; ++i) {
    empty_log();
    Call s = sale();
    floor_sale.push_back(s.ms);
    floor_commit.push_back(s.commit);
    floor_login.push_back(timed(shop, "authenticate", login).ms);
  }
  Stats fs_ = stats_of(floor_sale), fc = stats_of(floor_commit), fl = stats_of(floor_login);

  // The floor of a sale during the snapshot: the same rows through plain SQLite, during the same snapshot.
  varno::bench::PlainSale plain_writer(copy.path());
  std::printf("\n%8s %10s %10s %10s %10s %12s %12s %12s %12s\n", "at s", "sale ms", "commit ms", "login ms", "plain ms",
              "floor sale", "floor commit", "floor login", "snapshot ms");
  std::printf("%8s %10s %10s %10s %10s %12s %12s %12s %12s\n", "", "", "", "", "", "median/max", "median/max",
              "median/max", "");
  double worst_sale = 0, worst_login = 0, worst_plain = 0;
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
    if (running) worst_sale = std::max(worst_sale, s.ms), worst_login = std::max(worst_login, l.ms);
    if (plain_running) worst_plain = std::max(worst_plain, p);
    std::printf("%8.1f %10.1f %10.1f %10.1f %10.1f %5.1f/%6.1f %5.1f/%6.1f %5.1f/%6.1f %12.0f%s%s\n", o.at[k], s.ms,
                s.commit, l.ms, p, fs_.median, fs_.max, fc.median, fc.max, fl.median, fl.max, snap_ms,
                running ? "" : "  (snapshot over before the sale)", s.ok && l.ok && p >= 0 ? "" : "  FAILED");
  }
  std::printf("longest sale during a snapshot: %.1f ms, longest login: %.1f ms\n", worst_sale, worst_login);
  std::printf("longest plain SQLite sale during the same snapshots (the floor): %.1f ms; sale / floor: %.2f\n",
              worst_plain, worst_plain > 0 ? worst_sale / worst_plain : 0.0);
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
      argc, argv, "bench_first_sale",
      "<db file> [--at 0.2,1,2,4] [--floor N] [--cold] [--dirty] [--start [--no-build]]", o.db_file,
      [&](varno::bench::BenchArgs& a) {
        if (a.with_value("--at")) {
          o.at.clear();
          std::stringstream list(a.value());
          for (std::string item; std::getline(list, item, ',');) o.at.push_back(std::atof(item.c_str()));
        } else if (a.with_value("--floor")) {
          o.floor = std::max(1, std::atoi(a.value()));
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
