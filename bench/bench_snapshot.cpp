// How long a snapshot (backup::create_backup, VACUUM INTO) holds up a sale: on a private copy of a
// database file, one thread takes snapshots while another records one-unit cash sales through the
// dispatcher; prints the snapshot duration and size and the create_sale latency during snapshots beside
// the latency without one, and the same for logins. Runs in write-ahead logging (the mode the program keeps
// its own file in) and, for comparison, in the rollback journal.
// Usage: bench_snapshot <db file> [--snapshots K] [--sales N] [--journal delete|wal|both]
//   (defaults: 3 snapshots, 300 sales without a snapshot, both journal modes)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "bench_support.h"
#include "core/log.h"
#include "modules/backup/snapshot.h"
#include "modules/users/pin.h"

namespace {

using namespace varno::bench;
namespace fs = std::filesystem;

struct Snapshot {
  double ms;
  std::uint64_t bytes;
  Clock::time_point start, end;
};

// create_backup as the program runs it; with `vacuum_only`, only its VACUUM INTO step (the part that
// reads the live database; the rest flushes and renames the new file).
Snapshot snapshot(Shop& shop, const fs::path& dir, int n, bool vacuum_only = false) {
  std::string target = (dir / fmt::format("snapshot-{}.db", n)).string();
  Snapshot s{};
  s.start = Clock::now();
  if (vacuum_only) {
    const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    varno::backup::vacuum_into(shop.pool(), fd, dir);
    ::close(fd);
    s.bytes = fs::file_size(target);
  } else {
    s.bytes = varno::backup::create_backup(shop.pool(), shop.path(), target);
  }
  s.end = Clock::now();
  s.ms = std::chrono::duration<double, std::milli>(s.end - s.start).count();
  fs::remove(target);
  return s;
}

void print_latency(const char* label, const std::vector<double>& ms, std::size_t failed) {
  Stats s = stats_of(ms);
  std::printf("  %-44s %6zu %10.2f %10.2f %10.2f %7zu\n", label, s.n, s.median, s.p95, s.max, failed);
}

void print_snapshots(const char* label, const std::vector<Snapshot>& snaps) {
  std::vector<double> ms;
  for (const auto& s : snaps) ms.push_back(s.ms);
  Stats st = stats_of(ms);
  std::printf("  %-44s %6zu %10.1f %10s %10.1f   (%llu bytes)\n", label, st.n, st.median, "", st.max,
              static_cast<unsigned long long>(snaps.empty() ? 0 : snaps.back().bytes));
}

void run_mode(const std::string& source, const std::string& mode, int snapshots, int plain_sales) {
  TempCopy copy(source);
  Shop shop(copy.path(), mode);
  SaleMaker maker(shop);
  std::printf("journal mode %s (copy %s, %llu bytes)\n", mode.c_str(), copy.path().c_str(),
              static_cast<unsigned long long>(fs::file_size(copy.path())));

  // Sales alone; the first ones warm the caches and are not counted.
  for (int i = 0; i < 10; ++i) sell(shop, maker);
  std::vector<double> plain;
  std::size_t plain_failed = 0;
  for (int i = 0; i < plain_sales; ++i) {
    auto t = sell(shop, maker);
    t.ok ? plain.push_back(t.ms()) : static_cast<void>(++plain_failed);
  }

  // Snapshots alone.
  std::vector<Snapshot> alone, vacuum_alone;
  for (int i = 0; i < snapshots; ++i) alone.push_back(snapshot(shop, copy.dir(), i));
  for (int i = 0; i < snapshots; ++i) vacuum_alone.push_back(snapshot(shop, copy.dir(), i, true));

  // Snapshots while sales run: the seller keeps selling until the snapshot thread is done; a sale counts
  // as "during" when its time overlaps the snapshot's.
  std::vector<Snapshot> busy;
  std::vector<double> during;
  std::size_t during_failed = 0, sold = 0;
  std::string first_error;
  std::vector<std::string> longest_each;
  for (int i = 0; i < snapshots; ++i) {
    Snapshot snap{};
    auto sales =
        sell_during([&] { return sell(shop, maker); }, [&] { snap = snapshot(shop, copy.dir(), 2 * snapshots + i); });
    busy.push_back(snap);
    double longest = 0;
    for (const auto& t : sales) {
      if (!t.overlaps(snap.start, snap.end)) continue;
      ++sold;
      longest = std::max(longest, t.ms());
      if (t.ok) {
        during.push_back(t.ms());
      } else {
        ++during_failed;
        if (first_error.empty()) first_error = t.error;
      }
    }
    longest_each.push_back(fmt::format("{:.1f}", longest));
  }

  // Logins while a snapshot reads, as at start-up when the daily backup runs: a login writes (the failed
  // attempts and the lockout), so in the rollback journal it could wait and fail like a sale.
  {
    auto conn = shop.pool().acquire();
    conn->execute("UPDATE users SET pin_hash = ? WHERE id = ?", varno::users::hash_pin(shop.owner(), "1234"),
                  shop.owner());
  }
  auto login = [&] {
    TimedCall t{Clock::now(), {}, true, {}};
    varno::Reply r = shop.dispatcher().call("authenticate", {{"userId", shop.owner()}, {"pin", "1234"}});
    t.end = Clock::now();
    if (!r.ok) t = {t.start, t.end, false, r.json};
    return t;
  };
  std::vector<double> logins;
  std::size_t logins_failed = 0;
  for (int i = 0; i < snapshots; ++i) {
    Snapshot snap{};
    auto calls = sell_during(
        login, [&] { snap = snapshot(shop, copy.dir(), 3 * snapshots + i); }, 1);
    for (const auto& t : calls) {
      if (!t.overlaps(snap.start, snap.end)) continue;
      if (t.ok) {
        logins.push_back(t.ms());
      } else {
        ++logins_failed;
        if (first_error.empty()) first_error = t.error;
      }
    }
  }

  std::printf("  %-44s %6s %10s %10s %10s %7s\n", "", "n", "median ms", "p95 ms", "max ms", "failed");
  print_snapshots("create_backup alone", alone);
  print_snapshots("  its VACUUM INTO step alone", vacuum_alone);
  print_snapshots("create_backup while sales run", busy);
  print_latency("create_sale without a snapshot", plain, plain_failed);
  print_latency("create_sale overlapping a snapshot", during, during_failed);
  print_latency("authenticate overlapping a snapshot", logins, logins_failed);
  if (!first_error.empty()) std::printf("  first failed sale answered: %s\n", first_error.c_str());
  std::printf("  sales overlapping the %d snapshots: %zu; the longest sale of each snapshot: %s ms\n\n", snapshots,
              sold, fmt::format("{}", fmt::join(longest_each, ", ")).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string db_file, journal = "both";
  int snapshots = 3, sales = 300;
  bool usage = false;
  for (int i = 1; i < argc && !usage; ++i) {
    auto opt = [&](const char* name) { return std::strcmp(argv[i], name) == 0 && i + 1 < argc; };
    if (opt("--snapshots"))
      snapshots = std::max(1, std::atoi(argv[++i]));
    else if (opt("--sales"))
      sales = std::max(1, std::atoi(argv[++i]));
    else if (opt("--journal"))
      journal = argv[++i];
    else if (argv[i][0] != '-' && db_file.empty())
      db_file = argv[i];
    else
      usage = true;
  }
  if (usage || db_file.empty() || (journal != "delete" && journal != "wal" && journal != "both")) {
    std::fprintf(stderr, "usage: %s <db file> [--snapshots K] [--sales N] [--journal delete|wal|both]\n", argv[0]);
    return 2;
  }
  varno::log::set_filter("error");
  try {
    std::printf("database: %s\n\n", db_file.c_str());
    if (journal != "wal") run_mode(db_file, "delete", snapshots, sales);
    if (journal != "delete") run_mode(db_file, "wal", snapshots, sales);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_snapshot: %s\n", e.what());
    return 1;
  }
}
