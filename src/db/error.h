// The SQL layer's error and its conversion into AppError, and the two ways a service runs a body that
// reports its failure once. Only src/db and modules' queries see SQLite; everyone else sees DbError or,
// after from_db_error, AppError.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/app_error.h"
#include "core/log.h"

struct sqlite3;

namespace varno::db {

// The SQLite result codes the layer tells apart, by SQLite's names (its own values: error.cpp holds them
// against sqlite3.h, which this header keeps from its includers).
namespace sqlite_code {
inline constexpr int kBusy = 5;                     // SQLITE_BUSY
inline constexpr int kLocked = 6;                   // SQLITE_LOCKED
inline constexpr int kPrimaryMask = 0xff;           // an extended code's primary code is its low byte
inline constexpr int kConstraintPrimaryKey = 1555;  // SQLITE_CONSTRAINT_PRIMARYKEY
inline constexpr int kConstraintUnique = 2067;      // SQLITE_CONSTRAINT_UNIQUE
inline constexpr int kConstraintForeignKey = 787;   // SQLITE_CONSTRAINT_FOREIGNKEY
}  // namespace sqlite_code

class DbError : public std::runtime_error {
 public:
  enum class Kind { Sqlite, NoRow, PoolTimedOut, PoolClosed, Decode, Other };

  // An error SQLite reported: "error returned from database: (code: N) <sqlite message>".
  static DbError sqlite(int extended_code, const std::string& sqlite_message);
  // The same, with the OS error behind an I/O failure and the database file it was on: what tells a full
  // disk from other I/O errors and names where the space ran out.
  static DbError sqlite(int extended_code, const std::string& sqlite_message, int system_errno, std::string file);
  // A statement that had to return a row returned none.
  static DbError no_row();
  static DbError pool_timed_out();
  static DbError pool_closed();
  // A column that does not hold what the reader expects.
  static DbError decode(const std::string& what);
  static DbError other(const std::string& what);

  Kind kind() const noexcept { return kind_; }
  int code() const noexcept { return code_; }  // SQLite's extended result code, 0 if none
  bool is_no_row() const noexcept { return kind_ == Kind::NoRow; }
  bool is_unique_violation() const noexcept {
    return code_ == sqlite_code::kConstraintUnique || code_ == sqlite_code::kConstraintPrimaryKey;
  }
  bool is_foreign_key_violation() const noexcept { return code_ == sqlite_code::kConstraintForeignKey; }
  bool is_busy() const noexcept {
    const int primary = code_ & sqlite_code::kPrimaryMask;
    return primary == sqlite_code::kBusy || primary == sqlite_code::kLocked;
  }
  // SQLITE_FULL, or an I/O error whose OS cause is a disk (or quota) with no room left.
  bool is_disk_full() const noexcept;
  // The database file the failure was on; empty when not known.
  const std::string& file() const noexcept { return file_; }

 private:
  DbError(Kind kind, int code, const std::string& text) : std::runtime_error(text), kind_(kind), code_(code) {}
  Kind kind_;
  int code_;
  int system_errno_ = 0;
  std::string file_;
};

// The connection's last failure as DbError: its extended code, message, OS error and main file (or
// `fallback_file` when SQLite names none, as after a failed open).
DbError last_sqlite_error(sqlite3* db, const std::string& fallback_file = {});

// No-row becomes NotFound "Record not found"; a full disk becomes Database disk_full_error naming the
// file's folder; every other failure becomes Database with the layer's text.
AppError from_db_error(const DbError& e);

// Runs `body`. A failure leaves it as AppError (a DbError turned by from_db_error, an AppError as it is)
// after `report` has seen it once: the one place where a failure is logged on its way out. Other
// exceptions pass untouched.
template <class Body, class Report>
decltype(auto) run_reported(Body&& body, Report&& report) {
  try {
    return body();
  } catch (const DbError& e) {
    AppError error = from_db_error(e);
    report(std::as_const(error));
    throw error;
  } catch (const AppError& e) {
    report(e);
    throw;
  }
}

// Runs a document service (a sale, a cancellation, a return, a parked cart, a receipt, a write-off) inside
// the INFO span `span_name` of `target`: the span is made only when INFO is on for that target, so a filter
// that hides the service's INFO lines hides its span too, as any INFO event. A failure leaves as
// run_reported leaves it, after one ERROR event of `target` with the message `failure` and the single
// field `error`, the error's display form; inside the span when there is one, and written either way.
template <class Body>
decltype(auto) run_document(const char* span_name, std::string_view target, std::string_view failure, Body&& body) {
  std::optional<log::Span> span;
  if (log::enabled(log::Level::Info, target)) span.emplace(span_name);
  return run_reported(std::forward<Body>(body), [target, failure](const AppError& e) {
    log::error(target, failure, {{"error", e.display()}});
  });
}

}  // namespace varno::db
