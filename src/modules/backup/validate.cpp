// Backup file validation: integrity and foreign-key checks, the required tables, migrating a candidate and
// returning it to the rollback journal.
#include "modules/backup/validate.h"

#include <string>

#include "core/app_error.h"
#include "db/error.h"
#include "db/file_checks.h"
#include "db/init.h"
#include "db/migrations.h"
#include "db/schema_objects.h"

namespace varno::backup {

namespace {

constexpr const char* kIntegrityFailed = "backup.integrity_failed";
constexpr const char* kInvalidDatabase = "backup.invalid_database";
constexpr const char* kDatabaseBusy = "backup.database_busy";

using db::own_schema_objects;
using db::schema_objects;

// After the migrations and the read indexes, a file of this program holds exactly what a new file holds,
// each object as the program defines it: a table redefined with a cascade or a CHECK, or an index of ours
// made UNIQUE, would change what every later command does.
void check_own_schema(db::Connection& conn) {
  if (schema_objects(conn) != own_schema_objects()) throw AppError::validation(kInvalidDatabase);
}

void run_checks(db::Connection& conn, Check depth) {
  if (!db::integrity_ok(conn, /*quick=*/depth == Check::VacuumedCopy)) throw AppError::validation(kIntegrityFailed);
  if (depth == Check::Full) {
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
  // every later sale) is not ours. Here, before any migration runs on it, by kind and name; their SQL is
  // compared once it is migrated (an older version's tables are still to be altered).
  if (db::not_the_programs(schema_objects(conn))) throw AppError::validation(kInvalidDatabase);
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

void check_database_file(db::Pool& pool, Check check) {
  try {
    auto conn = pool.acquire();
    run_checks(*conn, check);
  } catch (const db::DbError& e) {
    throw db::from_db_error(e);
  }
}

void validate_database_file(const std::string& path, Check check) {
  {
    auto pool = open_database_file(path);
    db::PoolCloser closer{*pool};
    check_database_file(*pool, check);
  }
  {
    auto pool = db::init_database(path);
    db::PoolCloser closer{*pool};
    try {
      auto conn = pool->acquire();
      check_own_schema(*conn);
    } catch (const db::DbError& e) {
      throw db::from_db_error(e);
    }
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
