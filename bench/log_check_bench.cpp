// The price of checking a log in a copy at start (a log without a readable record beside it, or newer than
// the record): on a private copy of a database file a crash's log of a few sales-sized commits is left
// beside it, its record removed, and the check (copy, replay, integrity, schema, identity, every sale
// kept) is timed alone and as the start's claim runs it. Prints the file size and the timings.
// Usage: log_check_bench <db file> [--runs N]   (default: 3 runs)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/log.h"
#include "core/ulid.h"
#include "db/sqlite.h"
#include "db/wal_guard.h"
#include "db/wal_trial.h"
#include "timing.h"

namespace fs = std::filesystem;
using namespace varno;
using varno::bench::Clock;
using varno::bench::ms_since;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: log_check_bench <db file> [--runs N]\n");
    return 2;
  }
  int runs = 3;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  log::set_line_writer([](std::string_view) {});
  const fs::path dir = fs::temp_directory_path() / ("varno-log-check-" + new_ulid());
  fs::create_directories(dir);
  const std::string db = (dir / "varno.db").string(), wal = db + "-wal";
  fs::copy_file(argv[1], db);
  {
    // A crash's log: twenty commits of a few rows, never copied back.
    auto conn = db::Connection::open(db, false, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
    for (int i = 0; i < 20; ++i)
      conn->execute("INSERT INTO units (id, name) VALUES (?, ?)", new_ulid(), fmt::format("bench {}", i));
    fs::copy_file(wal, dir / "log");
  }
  // Closing copied the log back: the file goes back to what it held before it.
  fs::remove(db + "-shm");
  fs::copy_file(argv[1], db, fs::copy_options::overwrite_existing);
  fs::copy_file(dir / "log", wal, fs::copy_options::overwrite_existing);
  fs::remove(db + "-wal-id");

  std::vector<double> trial_ms;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    const auto trial = db::wal::try_in_copy(db, wal);
    trial_ms.push_back(ms_since(t0));
    if (trial.outcome != db::wal::Trial::Sound) {
      std::fprintf(stderr, "the log was not found sound: %s\n", trial.detail.c_str());
      return 1;
    }
  }
  auto t0 = Clock::now();
  db::claim_write_ahead_log(db);
  const double claim_ms = ms_since(t0);
  const auto s = bench::stats_of(trial_ms);
  std::printf("database %.1f MB, log %.1f KB\n", fs::file_size(db) / 1e6, fs::file_size(dir / "log") / 1e3);
  std::printf("check in a copy: min %.0f ms, median %.0f ms, max %.0f ms (%d runs)\n", s.min, s.median, s.max, runs);
  std::printf("the start's claim of it, without a record: %.0f ms\n", claim_ms);
  fs::remove_all(dir);
}
