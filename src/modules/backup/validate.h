// Checks on a database file other than the live pooled one: open it alone, check that it is sound and
// belongs to this program, bring it to the current schema, and leave it as one self-contained file in
// rollback-journal mode. They never touch AppState's pool and log nothing themselves.
#pragma once

#include <memory>
#include <string>

#include "db/pool.h"

namespace varno::backup {

// A pool of its own on an existing file (never created). Throws AppError (Database) when it cannot open.
std::shared_ptr<db::Pool> open_database_file(const std::string& path);

// What a file's check must prove, and so read.
enum class Check {
  // A file from anywhere: the integrity check (every page, and every index entry matched with its row),
  // the foreign-key check, the program's tables.
  Full,
  // A file that VACUUM INTO has just written from one that passed the full check: it holds that file's
  // rows and index entries, so only its pages are new. The quick check reads each of them once (without
  // matching the indexes with their rows again, which is most of the full check's time on a big file);
  // the foreign-key check would find what it found there. The program's tables are checked as in Full.
  VacuumedCopy,
};

// Reads only. Throws AppError: Validation "backup.integrity_failed" (integrity or foreign-key check, or
// a damaged page met on the way), Validation "backup.invalid_database" (one of the five required tables
// missing, an object that is not one of the program's, or no database at all; with a detail naming the
// setting, a page size, text encoding or auto-vacuum mode other than a new file's), Database on a failure.
void check_database_file(db::Pool& pool, Check check = Check::Full);

// Check, migrate, drop the query planner's statistics tables, compare every schema object's SQL with what
// the program's own initialisation makes (Validation "backup.invalid_database" on any difference), check
// that every stored decimal and time reads as the program reads it (Validation "backup.invalid_database"
// with a detail naming the table), set the header's suggested page cache back to a new file's, flush, in
// that order; every pool it opens is closed before it answers. A file that is not a database or is
// damaged, whichever statement finds it, is "backup.invalid_database" or "backup.integrity_failed". Throws
// the first AppError.
void validate_database_file(const std::string& path, Check check = Check::Full);

// Merges a write-ahead log into the file and switches it to the rollback journal. Throws AppError:
// Validation "backup.database_busy" when another connection keeps the file busy, Database otherwise.
void flush_database(const std::string& path);

}  // namespace varno::backup
