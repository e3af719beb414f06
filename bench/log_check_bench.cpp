// The price of checking a log in a copy at start (a log without a readable record beside it, or newer than
// the record): on a private copy of a database file a crash's log of a few sales-sized commits is left
// beside it, its record removed, and the check (copy, replay, integrity, schema, identity, every sale
// kept) is timed alone and as the start's claim runs it. In the same run its parts are timed bare: the two
// files copied by the kernel, and the same statements run through plain SQLite on that copy (the replay,
// the integrity check, the schema and migration rows of both, every sale id of both in order); and the
// quick check in place of the integrity check. Prints the file size and the timings.
// Usage: log_check_bench <db file> [--runs N]   (default: 3 runs)
#include <sqlite3.h>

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

namespace {

// Runs `sql` on `db` to its end; answers the rows it gave.
long rows_of(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    std::exit(1);
  }
  long rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) ++rows;
  sqlite3_finalize(st);
  return rows;
}

struct Parts {
  double copy_ms = 0, replay_ms = 0, integrity_ms = 0, quick_ms = 0, rest_ms = 0;
};

// The check's parts bare, on a copy of `db` and `wal` made by the kernel; the integrity check and the
// quick check each on a copy of its own, so that neither reads pages the other brought in.
Parts bare_parts(const fs::path& dir, const std::string& db, const std::string& wal) {
  Parts p;
  const std::string immutable = "file:" + db + "?immutable=1";
  for (const bool quick : {false, true}) {
    const std::string copy = (dir / ("bare-" + new_ulid())).string();
    auto t0 = Clock::now();
    fs::copy_file(db, copy);
    fs::copy_file(wal, copy + "-wal");
    if (!quick) p.copy_ms = ms_since(t0);
    sqlite3* c = nullptr;
    sqlite3* f = nullptr;
    t0 = Clock::now();
    sqlite3_open_v2(copy.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr);
    rows_of(c, "SELECT count(*) FROM sqlite_master");  // the replay
    if (!quick) p.replay_ms = ms_since(t0);
    rows_of(c, "PRAGMA cache_size = -65536");
    t0 = Clock::now();
    rows_of(c, quick ? "PRAGMA quick_check" : "PRAGMA integrity_check");
    (quick ? p.quick_ms : p.integrity_ms) = ms_since(t0);
    if (!quick) {
      t0 = Clock::now();
      sqlite3_open_v2(immutable.c_str(), &f, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      for (sqlite3* h : {c, f}) {
        rows_of(h, "SELECT type, name, sql FROM sqlite_master");
        rows_of(h, "SELECT version, installed_on, execution_time FROM schema_migrations ORDER BY version");
        rows_of(h, "SELECT id FROM sales ORDER BY id");
      }
      p.rest_ms = ms_since(t0);
      sqlite3_close_v2(f);
    }
    sqlite3_close_v2(c);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(copy + suffix);
  }
  return p;
}

}  // namespace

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
  std::vector<double> bare_ms, quick_ms;
  Parts last;
  for (int r = 0; r < runs; ++r) {
    last = bare_parts(dir, db, wal);
    bare_ms.push_back(last.copy_ms + last.replay_ms + last.integrity_ms + last.rest_ms);
    quick_ms.push_back(last.quick_ms);
  }
  auto t0 = Clock::now();
  db::claim_write_ahead_log(db);
  const double claim_ms = ms_since(t0);
  const auto s = bench::stats_of(trial_ms);
  std::printf("database %.1f MB, log %.1f KB\n", fs::file_size(db) / 1e6, fs::file_size(dir / "log") / 1e3);
  std::printf("check in a copy: min %.0f ms, median %.0f ms, max %.0f ms (%d runs)\n", s.min, s.median, s.max, runs);
  std::printf("the start's claim of it, without a record: %.0f ms\n", claim_ms);
  const auto b = bench::stats_of(bare_ms);
  std::printf(
      "its parts bare: median %.0f ms (last run: copy %.0f, replay %.0f, integrity_check %.0f, schema, "
      "migrations and sale ids of both %.0f)\n",
      b.median, last.copy_ms, last.replay_ms, last.integrity_ms, last.rest_ms);
  std::printf("check in a copy / its parts bare: %.2f (medians)\n", s.median / b.median);
  std::printf("quick_check in place of integrity_check: median %.0f ms against %.0f ms\n",
              bench::stats_of(quick_ms).median, last.integrity_ms);
  std::printf("machine load: %s\n", bench::load_average().c_str());
  fs::remove_all(dir);
}
