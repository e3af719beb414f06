// The trial of a log in a copy: copies made private, the replay read through SQLite in the copy, and the
// checks of the result against the file as it is without the log.
#include "db/wal_trial.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/ulid.h"
#include "db/error.h"
#include "db/migrations.h"
#include "db/schema_objects.h"
#include "db/sqlite.h"

namespace varno::db::wal {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTrialInfix = ".log-check.";

std::error_code last_errno() { return {errno, std::generic_category()}; }

// Copies `from` to a new file `to` that only its owner may read (the database holds PIN hashes).
std::error_code copy_private(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return last_errno();
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    auto ec = last_errno();
    ::close(in);
    return ec;
  }
  std::error_code ec;
  if (::fchmod(out, 0600) != 0) ec = last_errno();
  while (!ec) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) break;
    if (n > 0) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      ec = last_errno();
      break;
    }
    // A file system that cannot copy in the kernel: by reads and writes.
    char buf[1 << 16];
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
  if (::close(out) != 0 && !ec) ec = last_errno();
  ::close(in);
  return ec;
}

// The file as it is without its log, read-only: an immutable handle reads the database file alone, takes
// no lock and never opens the log beside it.
std::string immutable_uri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c))
      uri += static_cast<char>(c);
    else
      uri += fmt::format("%{:02X}", c);
  }
  return uri + "?immutable=1";
}

// Reading through a handle of SQLite's own.
struct Reader {
  sqlite3* db = nullptr;
  [[noreturn]] void fail() const { throw DbError::sqlite(sqlite3_extended_errcode(db), sqlite3_errmsg(db)); }
  // Runs `sql` and hands each row to `row` (which answers false to stop).
  template <class Row>
  void each(std::string_view sql, Row row) const {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) fail();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      if (!row(st)) break;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail();
  }
  bool has_table(const char* name) const {
    bool found = false;
    const std::string sql = fmt::format("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '{}'", name);
    each(sql, [&](sqlite3_stmt*) { return !(found = true); });
    return found;
  }
};

std::string column_text(sqlite3_stmt* st, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

// Damage in what SQLite read says the replay broke the file; anything else says it could not be read.
bool is_damage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// Why the replayed copy is not this file's own, or nothing when it is.
std::optional<std::string> judge_copy(Connection& copy, const Reader& file) {
  const Reader replayed{copy.raw()};

  int rows = 0;
  bool ok = false;
  replayed.each("PRAGMA integrity_check", [&](sqlite3_stmt* st) {
    ++rows;
    ok = column_text(st, 0) == "ok";
    return true;
  });
  if (rows != 1 || !ok) return "the integrity check failed";

  // Every object is one of the program's, as the program or the file before the replay defines it (a
  // log of the first start after an upgrade holds the new migrations; a file not yet migrated is older).
  const SchemaObjects& own = own_schema_objects();
  const SchemaObjects before = schema_objects(file.db);
  for (const auto& [object, sql] : schema_objects(copy)) {
    auto mine = own.find(object);
    auto was = before.find(object);
    if (mine == own.end()) return fmt::format("{} {} is not the program's", object.first, object.second);
    if (sql != mine->second && (was == before.end() || sql != was->second))
      return fmt::format("{} {} is defined otherwise", object.first, object.second);
  }

  // The installation's identity: the migrations' bookkeeping rows stay as they are (a run time still -1
  // is written just after its row).
  if (file.has_table(kMigrationsTable)) {
    if (!replayed.has_table(kMigrationsTable)) return "the migrations' bookkeeping is gone";
    const std::string sql =
        fmt::format("SELECT version, installed_on, execution_time FROM {} ORDER BY version", kMigrationsTable);
    std::map<std::int64_t, std::pair<std::string, std::int64_t>> now;
    replayed.each(sql, [&](sqlite3_stmt* st) {
      now[sqlite3_column_int64(st, 0)] = {column_text(st, 1), sqlite3_column_int64(st, 2)};
      return true;
    });
    std::optional<std::string> changed;
    file.each(sql, [&](sqlite3_stmt* st) {
      auto it = now.find(sqlite3_column_int64(st, 0));
      const std::int64_t took = sqlite3_column_int64(st, 2);
      if (it == now.end() || it->second.first != column_text(st, 1) || (took != -1 && it->second.second != took))
        changed = fmt::format("migration {} is recorded otherwise", sqlite3_column_int64(st, 0));
      return !changed;
    });
    if (changed) return changed;
  }

  // No sale is ever deleted: every sale of the file is still there, with its id.
  if (file.has_table("sales")) {
    if (!replayed.has_table("sales")) return "the sales are gone";
    sqlite3_stmt* st = nullptr;
    constexpr std::string_view kHas = "SELECT 1 FROM sales WHERE id = ?";
    if (sqlite3_prepare_v2(replayed.db, kHas.data(), static_cast<int>(kHas.size()), &st, nullptr) != SQLITE_OK)
      replayed.fail();
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> has(st, sqlite3_finalize);
    std::optional<std::string> lost;
    file.each("SELECT id FROM sales", [&](sqlite3_stmt* row) {
      sqlite3_bind_text(has.get(), 1, reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                        sqlite3_column_bytes(row, 0), SQLITE_TRANSIENT);
      const int rc = sqlite3_step(has.get());
      sqlite3_reset(has.get());
      if (rc == SQLITE_DONE) lost = fmt::format("sale {} is lost", column_text(row, 0));
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) replayed.fail();
      return !lost;
    });
    if (lost) return lost;
  }
  return std::nullopt;
}

}  // namespace

Trial try_in_copy(const std::string& db_path, const std::string& wal_path) {
  const std::string copy = db_path + std::string(kTrialInfix) + new_ulid();
  struct Remove {
    const std::string& copy;
    ~Remove() {
      for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((copy + suffix).c_str());
    }
  } remove{copy};
  if (auto ec = copy_private(db_path, copy)) return {Trial::Unchecked, "copy of the database: " + ec.message()};
  if (auto ec = copy_private(wal_path, copy + "-wal")) return {Trial::Unchecked, "copy of the log: " + ec.message()};

  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(immutable_uri(db_path).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> file(raw, sqlite3_close_v2);
  if (rc != SQLITE_OK) return {Trial::Unchecked, std::string("the database: ") + sqlite3_errmsg(raw)};
  try {
    auto replayed = Connection::open(copy, /*create_if_missing=*/false);
    if (auto why = judge_copy(*replayed, Reader{file.get()})) return {Trial::Unsound, *why};
    return {Trial::Sound, {}};
  } catch (const DbError& e) {
    return {is_damage(e.code()) ? Trial::Unsound : Trial::Unchecked, e.what()};
  } catch (const std::exception& e) {
    return {Trial::Unchecked, e.what()};
  }
}

void remove_trial_leftovers(const std::string& db_path) {
  const fs::path db(db_path);
  const std::string prefix = db.filename().string() + std::string(kTrialInfix);
  std::error_code ec;
  for (fs::directory_iterator it(db.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && it->is_regular_file(ec)) fs::remove(it->path(), ec);
  }
}

}  // namespace varno::db::wal
