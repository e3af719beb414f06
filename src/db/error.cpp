// DbError texts and from_db_error.
#include "db/error.h"

#include <sqlite3.h>

#include <fmt/format.h>

namespace varno::db {

static_assert(sqlite_code::kBusy == SQLITE_BUSY && sqlite_code::kLocked == SQLITE_LOCKED);
static_assert(sqlite_code::kConstraintPrimaryKey == SQLITE_CONSTRAINT_PRIMARYKEY &&
              sqlite_code::kConstraintUnique == SQLITE_CONSTRAINT_UNIQUE &&
              sqlite_code::kConstraintForeignKey == SQLITE_CONSTRAINT_FOREIGNKEY);

DbError DbError::sqlite(int code, const std::string& msg) {
  return DbError(Kind::Sqlite, code, fmt::format("error returned from database: (code: {}) {}", code, msg));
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
  return AppError::database(e.what());
}

}  // namespace varno::db
