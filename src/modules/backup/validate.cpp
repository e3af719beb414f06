// Backup file validation: integrity and foreign-key checks, the required tables, migrating a candidate and
// returning it to the rollback journal.
#include "modules/backup/validate.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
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

// A schema object's SQL as compared: runs of white space outside quotes and comments become one space, so
// that a file whose scripts were once applied with CRLF line ends still matches; every other byte counts.
std::string comparable_sql(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  bool space = false;
  for (std::size_t i = 0; i < sql.size();) {
    char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      space = true;
      ++i;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    std::size_t end = i + 1;
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      // A quoted run, as written ('' and "" inside are two quotes, which the next run takes).
      const char close = c == '[' ? ']' : c;
      end = sql.find(close, i + 1);
      end = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (sql.substr(i, 2) == "--") {
      // To its line end, which stays one (a CR before it belongs to the line end).
      const std::size_t nl = sql.find('\n', i);
      std::string_view text = sql.substr(i, nl == std::string_view::npos ? std::string_view::npos : nl - i);
      if (text.ends_with('\r')) text.remove_suffix(1);
      out.append(text);
      if (nl == std::string_view::npos) break;
      out += '\n';
      i = nl + 1;
      continue;
    } else if (sql.substr(i, 2) == "/*") {
      end = sql.find("*/", i + 2);
      end = end == std::string_view::npos ? sql.size() : end + 2;
    }
    out.append(sql.substr(i, end - i));
    i = end;
  }
  return out;
}

// Schema objects by kind and name, with their SQL, leaving out the engine's own: its sequence and
// statistics tables and the indexes behind UNIQUE and PRIMARY KEY constraints come and go with the data
// (and follow from their table's SQL). Any other object, a trigger or view under an "sqlite_" name too,
// counts.
using SchemaObjects = std::map<std::pair<std::string, std::string>, std::string>;

SchemaObjects schema_objects(db::Connection& conn) {
  auto st = conn.prepare(
      "SELECT type, name, sql FROM sqlite_master WHERE NOT ("
      "(type = 'table' AND name IN ('sqlite_sequence', 'sqlite_stat1', 'sqlite_stat2', 'sqlite_stat3', "
      "'sqlite_stat4')) OR (type = 'index' AND name LIKE 'sqlite\\_autoindex\\_%' ESCAPE '\\'))");
  SchemaObjects out;
  while (st.step()) out.emplace(std::pair(st.text(0), st.text(1)), comparable_sql(st.opt_text(2).value_or("")));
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

// After the migrations and the read indexes, a file of this program holds exactly what a new file holds,
// each object as the program defines it: a table redefined with a cascade or a CHECK, or an index of ours
// made UNIQUE, would change what every later command does.
void check_own_schema(db::Connection& conn) {
  if (schema_objects(conn) != own_schema_objects()) throw AppError::validation(kInvalidDatabase);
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
  // every later sale) is not ours. Here, before any migration runs on it, by kind and name; their SQL is
  // compared once it is migrated (an older version's tables are still to be altered).
  const SchemaObjects& own = own_schema_objects();
  for (const auto& [object, sql] : schema_objects(conn))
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
    PoolCloser closer{*pool};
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
