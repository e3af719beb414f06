// Backup file validation: integrity and foreign-key checks, the required tables, migrating a candidate,
// taking it to the form the program writes (no statistics, every stored decimal and time readable) and
// returning it to the rollback journal.
#include "modules/backup/validate.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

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

// SQLite's primary codes for a file that is no database at all and for one whose pages are damaged.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// A file that is not a database, or is damaged, says so in the words of the page's catalog, whatever
// statement found it; anything else is the engine's own answer.
AppError candidate_error(const db::DbError& e) {
  const int primary = e.code() & db::sqlite_code::kPrimaryMask;
  if (e.kind() == db::DbError::Kind::Sqlite && primary == kSqliteNotADatabase)
    return AppError::validation(kInvalidDatabase);
  if (e.kind() == db::DbError::Kind::Sqlite && primary == kSqliteCorrupt) return AppError::validation(kIntegrityFailed);
  return db::from_db_error(e);
}

// The stored decimals and times of every table, by column, as the program's readers read them: a decimal
// with Decimal::parse (dec_valid), a time in one of the forms the database writes (utc_time_valid). A
// payment's tendered amount may be empty: every payment made before it was kept has it so, and a sale may
// still leave it out.
struct StoredColumns {
  const char* table;
  std::vector<const char*> decimals;
  std::vector<const char*> times;           // never NULL
  std::vector<const char*> optional_times;  // NULL or a time
};

const std::vector<StoredColumns>& stored_columns() {
  static const std::vector<StoredColumns> columns = {
      {"users", {}, {"created_at"}, {}},
      {"units", {}, {"created_at"}, {}},
      {"categories", {}, {"created_at"}, {}},
      {"suppliers", {}, {"created_at"}, {}},
      {"payment_methods", {}, {"created_at"}, {}},
      {"products", {"avg_cost", "price", "min_stock"}, {"created_at"}, {}},
      {"stock_movements", {"quantity", "cost_per_unit"}, {"created_at"}, {}},
      {"shifts", {}, {"opened_at"}, {"closed_at"}},
      {"sales", {"total"}, {"created_at"}, {"cancelled_at"}},
      {"sale_lines", {"quantity", "price_per_unit", "line_total"}, {}, {}},
      {"sale_payments", {"amount"}, {}, {}},
      {"sale_cancellations", {}, {"created_at"}, {}},
      {"receipts", {}, {"created_at"}, {}},
      {"receipt_lines", {"quantity", "cost_per_unit"}, {}, {}},
      {"writeoffs", {}, {"created_at"}, {}},
      {"writeoff_lines", {"quantity"}, {}, {}},
      {"returns", {"total"}, {"created_at"}, {}},
      {"return_lines", {"quantity", "price_per_unit", "line_total"}, {}, {}},
      {"return_payments", {"amount"}, {}, {}},
      {"parked_sales", {}, {"created_at"}, {}},
      {"parked_sale_lines", {"quantity", "price_per_unit", "line_total"}, {}, {}},
  };
  return columns;
}

// "SELECT 1 FROM t WHERE NOT (<every column readable>) LIMIT 1": one pass over the table, stopping at the
// first row that a reader would refuse.
std::string unreadable_row_query(const StoredColumns& c) {
  std::vector<std::string> readable;
  for (const char* d : c.decimals) readable.push_back(fmt::format("dec_valid({}) IS 1", d));
  for (const char* t : c.times) readable.push_back(fmt::format("utc_time_valid({}) IS 1", t));
  for (const char* t : c.optional_times)
    readable.push_back(fmt::format("({0} IS NULL OR utc_time_valid({0}) IS 1)", t));
  if (std::string_view(c.table) == "sale_payments")
    readable.push_back("(amount_tendered = '' OR dec_valid(amount_tendered) IS 1)");
  if (std::string_view(c.table) == "users") {
    // The lockout's counters as the login writes them: a count from 0 up (one below 0 would take that
    // many wrong PINs before the first lockout), a deadline in Unix seconds. One far ahead is lowered by
    // its first read.
    readable.push_back("typeof(pin_failed_count) = 'integer' AND pin_failed_count BETWEEN 0 AND 2147483647");
    readable.push_back(
        "(pin_locked_until IS NULL OR (typeof(pin_locked_until) = 'integer' AND pin_locked_until BETWEEN 0 AND "
        "9007199254740992))");
  }
  return fmt::format("SELECT 1 FROM {} WHERE NOT ({}) LIMIT 1", c.table, fmt::join(readable, " AND "));
}

// A candidate whose every value the program's readers take: a price "abc" would fail the stock list, a
// report, every sale of that product. Refused naming the table.
void check_stored_values(db::Connection& conn) {
  for (const auto& c : stored_columns()) {
    auto st = conn.prepare(unreadable_row_query(c));
    if (st.step())
      throw AppError::validation(kInvalidDatabase)
          .with_detail(fmt::format("В таблице {} есть значение, которое программа не может прочитать", c.table));
  }
}

// Statistics of the query planner: the program never makes them, and planted ones (52 rows are enough)
// send every report down a slow plan.
void drop_statistics(db::Connection& conn) {
  std::vector<std::string> names;
  {
    auto st =
        conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'sqlite\\_stat%' ESCAPE '\\'");
    while (st.step()) names.push_back(st.text(0));
  }
  for (const auto& name : names) conn.exec_script(fmt::format("DROP TABLE \"{}\"", name));
}

using db::own_schema_objects;
using db::schema_objects;

// After the migrations and the read indexes, a file of this program holds exactly what a new file holds,
// each object as the program defines it: a table redefined with a cascade or a CHECK, or an index of ours
// made UNIQUE, would change what every later command does.
void check_own_schema(db::Connection& conn) {
  if (schema_objects(conn) != own_schema_objects()) throw AppError::validation(kInvalidDatabase);
}

// The settings a file keeps until it is rebuilt are those the program gives a new file: a restore
// installs the candidate's pages as they are, so a page size of 65536 or another text encoding would stay
// the shop's for good. Refused naming the setting.
void check_file_settings(db::Connection& conn) {
  const db::FileSettings file = db::file_settings(conn);
  const db::FileSettings& own = db::own_file_settings();
  auto refuse = [](const char* setting, const std::string& theirs, const std::string& ours) {
    return AppError::validation(kInvalidDatabase)
        .with_detail(
            fmt::format("Параметр файла {0} равен {1}, а программа создаёт базы с {0} = {2}", setting, theirs, ours));
  };
  auto vacuum_mode = [](std::int64_t mode) -> std::string {
    if (mode == 0) return "none";
    if (mode == 1) return "full";
    if (mode == 2) return "incremental";
    return std::to_string(mode);
  };
  if (file.page_size != own.page_size)
    throw refuse("page_size", std::to_string(file.page_size), std::to_string(own.page_size));
  if (file.encoding != own.encoding) throw refuse("encoding", file.encoding, own.encoding);
  if (file.auto_vacuum != own.auto_vacuum)
    throw refuse("auto_vacuum", vacuum_mode(file.auto_vacuum), vacuum_mode(own.auto_vacuum));
}

// The header's suggested page cache (PRAGMA default_cache_size) is what SQLite gives every connection that
// sets none of its own; the program's connections set theirs, and the installed file carries the default
// that a new file has.
void reset_default_cache_size(db::Connection& conn) { conn.exec_script("PRAGMA default_cache_size = 0"); }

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
  check_file_settings(conn);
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
    throw candidate_error(e);
  }
}

void check_database_file(db::Pool& pool, Check check) {
  try {
    auto conn = pool.acquire();
    run_checks(*conn, check);
  } catch (const db::DbError& e) {
    throw candidate_error(e);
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
      drop_statistics(*conn);
      check_own_schema(*conn);
      check_stored_values(*conn);
      reset_default_cache_size(*conn);
    } catch (const db::DbError& e) {
      throw candidate_error(e);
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
