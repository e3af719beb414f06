// DbError texts and from_db_error.
#include "db/error.h"

#include <sqlite3.h>

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>

#include "core/durable_file.h"

namespace varno::db {

// Builds each kind of DbError with its fixed text and turns it into the AppError the rest of the
// program sees. SQLite failures are gathered from the connection by `last_sqlite_error`, which
// keeps the OS error and file name that `from_db_error` later needs to report a full disk. The
// assertions stop the build if the header's copied codes differ from SQLite's.
static_assert(sqlite_code::kBusy == SQLITE_BUSY && sqlite_code::kLocked == SQLITE_LOCKED);
static_assert(sqlite_code::kConstraintPrimaryKey == SQLITE_CONSTRAINT_PRIMARYKEY &&
              sqlite_code::kConstraintUnique == SQLITE_CONSTRAINT_UNIQUE &&
              sqlite_code::kConstraintForeignKey == SQLITE_CONSTRAINT_FOREIGNKEY);

DbError DbError::sqlite(int code, const std::string& msg) {
  return DbError(Kind::Sqlite, code, fmt::format("error returned from database: (code: {}) {}", code, msg));
}
DbError DbError::sqlite(int code, const std::string& msg, int system_errno, std::string file) {
  DbError e = sqlite(code, msg);
  e.system_errno_ = system_errno;
  e.file_ = std::move(file);
  return e;
}

bool DbError::is_disk_full() const noexcept {
  if (kind_ != Kind::Sqlite) return false;
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE, 778, gives 10,
  // SQLITE_IOERR. Such an error counts as a full disk only if the OS error says so.
  const int primary = code_ & 0xff;
  return primary == SQLITE_FULL || (primary == SQLITE_IOERR && (system_errno_ == ENOSPC || system_errno_ == EDQUOT));
}

// Call it before anything else uses the connection, which would replace the stored failure. SQLite
// gives an empty name for an in-memory or temporary database, and the fallback is used then too.
DbError last_sqlite_error(sqlite3* db, const std::string& fallback_file) {
  const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
  return DbError::sqlite(sqlite3_extended_errcode(db), sqlite3_errmsg(db), sqlite3_system_errno(db),
                         file && *file ? std::string(file) : fallback_file);
}

DbError DbError::no_row() {
  return DbError(Kind::NoRow, 0, "no rows returned by a query that expected to return at least one row");
}
DbError DbError::pool_timed_out() {
  return DbError(Kind::PoolTimedOut, 0, "pool timed out while waiting for an open connection");
}
DbError DbError::pool_closed() {
  return DbError(Kind::PoolClosed, 0, "attempted to acquire a connection on a closed pool");
}
DbError DbError::decode(const std::string& what) {
  return DbError(Kind::Decode, 0, fmt::format("error occurred while decoding column: {}", what));
}
DbError DbError::other(const std::string& what) { return DbError(Kind::Other, 0, what); }

AppError from_db_error(const DbError& e) {
  if (e.is_no_row()) return AppError::not_found("Record not found");
  // Tested before the general case, which would otherwise take a full disk as well and lose the
  // folder.
  if (e.is_disk_full()) return disk_full_error(AppError::Kind::Database, folder_of(e.file()), e.what());
  return AppError::database(e.what());
}

}  // namespace varno::db
