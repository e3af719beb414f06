// Backup file validation: integrity and foreign-key checks, the required tables, migrating a candidate and
// returning it to the rollback journal.
#include "modules/backup/validate.h"

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "core/app_error.h"
#include "core/ulid.h"
#include "db/error.h"
#include "db/init.h"
#include "db/migrations.h"

namespace varno::backup {

namespace {

namespace fs = std::filesystem;

constexpr const char* kIntegrityFailed = "backup.integrity_failed";
constexpr const char* kInvalidDatabase = "backup.invalid_database";
constexpr const char* kDatabaseBusy = "backup.database_busy";

// Closes the pool on every way out of a scope.
struct PoolCloser {
  db::Pool& pool;
  ~PoolCloser() { pool.close(); }
};

// Schema objects by kind and name, leaving out the engine's own: its sequence and statistics tables and the
// indexes behind UNIQUE and PRIMARY KEY constraints come and go with the data. Any other object, a trigger
// or view under an "sqlite_" name too, counts.
using SchemaObjects = std::set<std::pair<std::string, std::string>>;

SchemaObjects schema_objects(db::Connection& conn) {
  auto st = conn.prepare(
      "SELECT type, name FROM sqlite_master WHERE NOT ("
      "(type = 'table' AND name IN ('sqlite_sequence', 'sqlite_stat1', 'sqlite_stat2', 'sqlite_stat3', "
      "'sqlite_stat4')) OR (type = 'index' AND name LIKE 'sqlite\\_autoindex\\_%' ESCAPE '\\'))");
  SchemaObjects out;
  while (st.step()) out.emplace(st.text(0), st.text(1));
  return out;
}

// What this program's own initialisation creates, read from a file it has just initialised, so that every
// object it adds after the migrations counts without being listed here. Made once per process.
const SchemaObjects& own_schema_objects() {
  static const SchemaObjects objects = [] {
    auto dir = fs::temp_directory_path() / ("varno-schema-" + new_ulid());
    fs::create_directories(dir);
    struct Remove {
      fs::path dir;
      ~Remove() {
        std::error_code ec;
        fs::remove_all(dir, ec);
      }
    } remove{dir};
    const std::string path = (dir / "schema.db").string();
    auto pool = db::init_database(path);
    PoolCloser closer{*pool};
    auto conn = pool->acquire();
    return schema_objects(*conn);
  }();
  return objects;
}

void check(db::Connection& conn) {
  {
    auto st = conn.prepare("PRAGMA integrity_check");
    int rows = 0;
    bool ok = false;
    while (st.step()) {
      ++rows;
      ok = st.text(0) == "ok";
    }
    if (rows != 1 || !ok) throw AppError::validation(kIntegrityFailed);
  }
  {
    auto st = conn.prepare("PRAGMA foreign_key_check");
    if (st.step()) throw AppError::validation(kIntegrityFailed);
  }
  auto st = conn.prepare(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
      "AND name IN (?, 'users', 'products', 'sales', 'stock_movements')");
  st.bind(1, db::kMigrationsTable);
  if (!st.step()) throw db::DbError::no_row();
  if (st.int64(0) != 5) throw AppError::validation(kInvalidDatabase);
  // A file of an older version holds fewer objects; one with objects of its own (a trigger that would run on
  // every later sale) is not ours.
  const SchemaObjects& own = own_schema_objects();
  for (const auto& object : schema_objects(conn))
    if (!own.contains(object)) throw AppError::validation(kInvalidDatabase);
}

// A file kept open by another connection refuses the checkpoint or the journal switch: that is "busy",
// whether SQLite says so in its answer or with SQLITE_BUSY.
void flush(db::Connection& conn) {
  try {
    {
      auto st = conn.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
      if (!st.step()) throw db::DbError::no_row();
      if (st.int64(0) != 0) throw AppError::validation(kDatabaseBusy);
    }
    auto st = conn.prepare("PRAGMA journal_mode = DELETE");
    if (!st.step()) throw db::DbError::no_row();
    if (st.text(0) != "delete") throw AppError::validation(kDatabaseBusy);
  } catch (const db::DbError& e) {
    if (e.is_busy()) throw AppError::validation(kDatabaseBusy);
    throw;
  }
}

}  // namespace

std::shared_ptr<db::Pool> open_database_file(const std::string& path) {
  try {
    return db::open_database_file(path);
  } catch (const db::DbError& e) {
    throw db::from_db_error(e);
  }
}

void check_database_file(db::Pool& pool) {
  try {
    auto conn = pool.acquire();
    check(*conn);
  } catch (const db::DbError& e) {
    throw db::from_db_error(e);
  }
}

void validate_database_file(const std::string& path) {
  {
    auto pool = open_database_file(path);
    PoolCloser closer{*pool};
    check_database_file(*pool);
  }
  {
    auto pool = db::init_database(path);
    pool->close();
  }
  flush_database(path);
}

void flush_database(const std::string& path) {
  try {
    auto conn = db::Connection::open(path, /*create_if_missing=*/false);
    flush(*conn);
  } catch (const db::DbError& e) {
    throw db::from_db_error(e);
  }
}

}  // namespace varno::backup
