// The trial of a log in a copy: copies made private, the replay read through SQLite in the copy, and the
// checks of the result against the file as it is without the log.
#include "db/wal_trial.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/durable_file.h"
#include "db/data_folder.h"
#include "db/error.h"
#include "db/file_checks.h"
#include "db/migrations.h"
#include "db/read_file.h"
#include "db/schema_objects.h"
#include "db/sqlite.h"

namespace varno::db::wal {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kKernelCopyChunk = std::size_t{1} << 30;  // bytes asked of the kernel per call
constexpr std::size_t kCopyBuffer = std::size_t{1} << 16;       // bytes per read where it cannot copy

// Copies what `in` holds, from its start, into `out`.
std::error_code copy_all(int in, int out) {
  std::error_code ec;
  while (!ec) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kKernelCopyChunk, 0);
    if (n == 0) break;
    if (n > 0) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      ec = last_errno();
      break;
    }
    // A file system that cannot copy in the kernel: by reads and writes.
    char buf[kCopyBuffer];
    for (;;) {
      const ssize_t r = ::read(in, buf, sizeof buf);
      if (r < 0) ec = last_errno();
      if (r <= 0) break;
      for (ssize_t done = 0; done < r && !ec;) {
        const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(r - done));
        if (w < 0) ec = last_errno();
        done += w > 0 ? w : 0;
      }
      if (ec) break;
    }
    break;
  }
  return ec;
}

// Copies `from` to a new file `to` that only its owner may read (the database holds PIN hashes).
std::error_code copy_private(int from, const std::string& to) {
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) return last_errno();
  std::error_code ec;
  if (::fchmod(out, 0600) != 0) ec = last_errno();
  if (!ec) ec = copy_all(from, out);
  if (::close(out) != 0 && !ec) ec = last_errno();
  return ec;
}

// A trial's copy, made private and held by a shared lock on its own descriptor from the moment it is
// made, so that another start's removal of leftovers passes it by. That removal takes the exclusive lock
// before it removes a copy and keeps it while it does, so a copy that it took first is gone from its name
// once our lock is granted: then it is made again. The descriptor is closed after SQLite's handles of the
// copy (closing it before would drop their locks).
constexpr int kCopyAttempts = 5;

struct HeldCopy {
  int fd = -1;
  std::error_code ec;
  explicit HeldCopy(const std::string& path) {
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) {
        ec = last_errno();
        return;
      }
      struct stat held {};
      struct stat named {};
      if (::fchmod(fd, 0600) != 0 || ::flock(fd, LOCK_SH) != 0 || ::fstat(fd, &held) != 0) {
        ec = last_errno();
        ::unlink(path.c_str());
        release();
        return;
      }
      if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) return;
      release();  // removed before the lock was ours
    }
    ec = std::make_error_code(std::errc::resource_unavailable_try_again);
  }
  void release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  ~HeldCopy() { release(); }
  HeldCopy(const HeldCopy&) = delete;
  HeldCopy& operator=(const HeldCopy&) = delete;
};

// Damage in what SQLite read says the replay broke the file; anything else says it could not be read.
bool is_damage(int code) {
  const int primary = code & sqlite_code::kPrimaryMask;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

bool has_table(Connection& conn, std::string_view name) {
  auto st = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  st.bind(1, name);
  return st.step();
}

// Why the migrations' bookkeeping rows, the installation's identity, are not as the file holds them (a
// run time still -1 is written just after its row), or nothing.
std::optional<std::string> migrations_changed(Connection& replayed, Connection& file) {
  if (!has_table(file, kMigrationsTable)) return std::nullopt;
  if (!has_table(replayed, kMigrationsTable)) return "the migrations' bookkeeping is gone";
  const std::string sql =
      fmt::format("SELECT version, installed_on, execution_time FROM {} ORDER BY version", kMigrationsTable);
  std::map<std::int64_t, std::pair<std::string, std::int64_t>> now;
  for (auto st = replayed.prepare(sql); st.step();) now[st.int64(0)] = {st.text(1), st.int64(2)};
  for (auto st = file.prepare(sql); st.step();) {
    const auto it = now.find(st.int64(0));
    const std::int64_t took = st.int64(2);
    if (it == now.end() || it->second.first != st.text_view(1) || (took != -1 && it->second.second != took))
      return fmt::format("migration {} is recorded otherwise", st.int64(0));
  }
  return std::nullopt;
}

// Which sale of the file the replay lost, or nothing: no sale is ever deleted. Both lists in the order of
// their ids, walked side by side.
std::optional<std::string> sale_lost(Connection& replayed, Connection& file) {
  if (!has_table(file, "sales")) return std::nullopt;
  if (!has_table(replayed, "sales")) return "the sales are gone";
  constexpr std::string_view kIds = "SELECT id FROM sales ORDER BY id";
  auto after = replayed.prepare(kIds);
  bool more = after.step();
  for (auto before = file.prepare(kIds); before.step();) {
    const std::string_view id = before.text_view(0);
    while (more && after.text_view(0) < id) more = after.step();
    if (!more || after.text_view(0) != id) return fmt::format("sale {} is lost", id);
  }
  return std::nullopt;
}

// Why the replayed copy is not this file's own, or nothing when it is.
std::optional<Trial> judge_copy(Connection& replayed, Connection& file) {
  auto unsound = [](Trial::Finding finding, std::string why) { return Trial{Trial::Unsound, finding, std::move(why)}; };
  if (!integrity_ok(replayed)) return unsound(Trial::Damaged, "the integrity check failed");
  // Every object is one of the program's, as the program or the file before the replay defines it (a log
  // of the first start after an upgrade holds the new migrations; a file not yet migrated is older).
  const SchemaObjects before = schema_objects(file);
  if (auto why = not_the_programs(schema_objects(replayed), &before)) return unsound(Trial::Stranger, *why);
  if (auto why = migrations_changed(replayed, file)) return unsound(Trial::Stranger, *why);
  if (auto why = sale_lost(replayed, file)) return unsound(Trial::SalesLost, *why);
  return std::nullopt;
}

// The trial in `copy`, kept afterwards when it was found sound and `keep_sound`.
Trial trial_at(const std::string& db_path, const std::string& wal_path, const std::string& copy, bool keep_sound) {
  struct Remove {
    const std::string& copy;
    bool keep = false;
    ~Remove() {
      if (keep) return;
      for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((copy + suffix).c_str());
    }
  } remove{copy};
  // The log is read through one descriptor from here on: another start that sets it aside meanwhile
  // moves its name, not its bytes, and the check goes on with the log as it was found.
  const ReadFile log(wal_path);
  if (log.fd < 0) {
    if (errno == ENOENT) return {Trial::Gone, Trial::None, "the log is no longer beside the database"};
    return {Trial::Unchecked, Trial::None, "the log: " + last_errno().message()};
  }
  const HeldCopy held(copy);
  if (held.ec) return {Trial::Unchecked, Trial::None, "copy of the database: " + held.ec.message()};
  {
    const ReadFile live(db_path);
    const std::error_code ec = live.fd < 0 ? last_errno() : copy_all(live.fd, held.fd);
    if (ec) return {Trial::Unchecked, Trial::None, "copy of the database: " + ec.message()};
  }
  if (auto ec = copy_private(log.fd, copy + "-wal"))
    return {Trial::Unchecked, Trial::None, "copy of the log: " + ec.message()};

  std::unique_ptr<Connection> file;
  try {
    // The file as it is without its log.
    file = Connection::open_immutable(db_path);
  } catch (const DbError& e) {
    return {Trial::Unchecked, Trial::None, std::string("the database: ") + e.what()};
  }
  try {
    auto replayed = Connection::open(copy, /*create_if_missing=*/false);
    if (auto unsound = judge_copy(*replayed, *file)) return *unsound;
    remove.keep = keep_sound;
    return {Trial::Sound, Trial::None, {}};
  } catch (const DbError& e) {
    if (is_damage(e.code())) return {Trial::Unsound, Trial::Damaged, e.what()};
    return {Trial::Unchecked, Trial::None, e.what()};
  } catch (const std::exception& e) {
    return {Trial::Unchecked, Trial::None, e.what()};
  }
}

// Removes `path`, a trial's leftover, unless a trial holds the copy `owner` (its main file) now. The copy's
// exclusive lock is kept while the file goes, so that a trial making or taking the copy meanwhile waits and
// then finds it gone, instead of losing it in the middle of its check.
void remove_unless_in_use(const fs::path& owner, const fs::path& path) {
  const int fd = ::open(owner.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    return;
  }
  ::unlink(path.c_str());
  if (fd >= 0) ::close(fd);
}

}  // namespace

Trial try_in_copy(const std::string& db_path, const std::string& wal_path) {
  return trial_at(db_path, wal_path, data_folder::log_check(db_path), /*keep_sound=*/false);
}

Trial try_into(const std::string& db_path, const std::string& wal_path, const std::string& target) {
  return trial_at(db_path, wal_path, target, /*keep_sound=*/true);
}

void remove_trial_leftovers(const std::string& db_path) {
  const fs::path db(db_path);
  const std::string db_name = db.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(db.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!data_folder::is_log_check(name, db_name) || !it->is_regular_file(ec)) continue;
    // The copy's log, shared memory and journal go with it: it is in use while its own name is held.
    const std::string_view own = data_folder::companion_of(name).value_or(name);
    remove_unless_in_use(db.parent_path() / std::string(own), it->path());
  }
}

}  // namespace varno::db::wal
