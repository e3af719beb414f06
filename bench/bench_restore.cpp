// How long a restore of a big backup takes, step by step, on a private copy of a database file: the checks
// of the chosen file, its VACUUM INTO copy and the checks a copy may get (the full integrity check, the
// structural quick check, the foreign-key check), then restore_backup as the program runs it, and the
// start-up's apply_pending_restore that installs the result. Prints each step's wall time and the processor
// time it took (user and system, which a busy machine stretches less than the wall time).
// Usage: bench_restore <db file> [--runs N] [--whole]   (default 1 run of each step; --whole: only the
// command's scheduling and the next start's install, as the program runs them)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <fmt/format.h>

#include "bench_support.h"
#include "db/sqlite.h"
#include "modules/backup/restore_at_start.h"
#include "modules/backup/service.h"
#include "modules/backup/snapshot.h"
#include "modules/backup/validate.h"

namespace {

using namespace varno::bench;
namespace fs = std::filesystem;

struct Options {
  std::string db_file;
  int runs = 1;
  bool whole_only = false;
};

// Every row of one statement on a connection of its own to `path`, as the restore's checks read them, after
// `setup` (the page cache the checks use, or nothing for SQLite's default); answers the first row's first
// column.
std::string read_all(const std::string& path, const char* sql, const char* setup = "") {
  auto conn = varno::db::Connection::open(path, /*create_if_missing=*/false, setup);
  auto st = conn->prepare(sql);
  std::string first;
  for (bool any = false; st.step(); any = true)
    if (!any) first = st.column_count() ? st.opt_text(0).value_or("") : "";
  return first;
}

// The page cache that backup::check_database_file gives its connection.
constexpr const char* kCheckCache = "PRAGMA cache_size = -65536";

double cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

void step(const char* label, int runs, const std::function<std::string()>& body) {
  std::string answer;
  const double cpu0 = cpu_ms();
  Stats s = time_runs(runs, [&] { answer = body(); });
  std::printf("  %-52s %10.0f %10.0f %10.0f   %s\n", label, s.median, s.max, (cpu_ms() - cpu0) / runs, answer.c_str());
}

void steps_one_by_one(const Options& o, const TempCopy& copy);
void whole_restores(const Options& o, const TempCopy& copy);

int run(const Options& o) {
  TempCopy copy(o.db_file);
  const std::string source = copy.path();
  std::printf("database: %s (%llu bytes), load %s\n", o.db_file.c_str(),
              static_cast<unsigned long long>(fs::file_size(source)), load_average().c_str());
  std::printf("  %-52s %10s %10s %10s   %s\n", "step", "median ms", "max ms", "cpu ms", "answer");

  // The steps one by one, on the chosen file and on its copy.
  if (!o.whole_only) steps_one_by_one(o, copy);
  whole_restores(o, copy);
  std::printf("load at the end %s\n", load_average().c_str());
  return 0;
}

void steps_one_by_one(const Options& o, const TempCopy& copy) {
  const std::string source = copy.path();
  step("chosen file: PRAGMA integrity_check (2 MB cache)", o.runs,
       [&] { return read_all(source, "PRAGMA integrity_check"); });
  step("chosen file: PRAGMA integrity_check (64 MB cache)", o.runs,
       [&] { return read_all(source, "PRAGMA integrity_check", kCheckCache); });
  step("chosen file: PRAGMA foreign_key_check", o.runs,
       [&] { return read_all(source, "PRAGMA foreign_key_check", kCheckCache); });
  const std::string vacuumed = (copy.dir() / "vacuumed.db").string();
  step("VACUUM INTO a new file", o.runs, [&] {
    varno::backup::remove_database_file(vacuumed);
    auto pool = varno::backup::open_database_file(source);
    const int fd = ::open(vacuumed.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    varno::backup::vacuum_into(*pool, fd, copy.dir());
    ::close(fd);
    pool->close_and_wait();
    return std::string();
  });
  step("copy: PRAGMA integrity_check (64 MB cache)", o.runs,
       [&] { return read_all(vacuumed, "PRAGMA integrity_check", kCheckCache); });
  step("copy: PRAGMA quick_check (64 MB cache)", o.runs,
       [&] { return read_all(vacuumed, "PRAGMA quick_check", kCheckCache); });
  step("copy: PRAGMA foreign_key_check", o.runs,
       [&] { return read_all(vacuumed, "PRAGMA foreign_key_check", kCheckCache); });
  varno::backup::remove_database_file(vacuumed);
}

// The whole of it as the program runs it: scheduling (the command's work), then the next start's install.
void whole_restores(const Options& o, const TempCopy& copy) {
  const std::string source = copy.path();
  const std::string live = source + ".live";
  for (int i = 0; i < o.runs; ++i) {
    fs::copy_file(source, live, fs::copy_options::overwrite_existing);
    step("restore_backup (the command, after the dialog)", 1, [&] {
      varno::backup::restore_backup(live, source);
      return std::string();
    });
    step("apply_pending_restore (the next start)", 1, [&] {
      varno::backup::apply_pending_restore(live);
      return std::string();
    });
    for (const auto& entry : fs::directory_iterator(copy.dir()))
      if (entry.path().filename().string().starts_with(fs::path(live).filename().string())) fs::remove(entry.path());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  return bench_main(
      argc, argv, "bench_restore", "<db file> [--runs N] [--whole]", o.db_file,
      [&](BenchArgs& a) {
        if (a.is("--whole")) return o.whole_only = true;
        if (!a.with_value("--runs")) return false;
        o.runs = std::max(1, std::atoi(a.value()));
        return true;
      },
      [] { return true; }, [&] { return run(o); });
}
