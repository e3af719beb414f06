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

// Reads only. Throws AppError: Validation "backup.integrity_failed" (integrity or foreign-key check),
// Validation "backup.invalid_database" (one of the five required tables missing), Database on a failure.
void check_database_file(db::Pool& pool);

// Check, migrate, compare every schema object's SQL with what the program's own initialisation makes
// (Validation "backup.invalid_database" on any difference), flush, in that order; every pool it opens is
// closed before it answers. Throws the first AppError.
void validate_database_file(const std::string& path);

// Merges a write-ahead log into the file and switches it to the rollback journal. Throws AppError:
// Validation "backup.database_busy" when another connection keeps the file busy, Database otherwise.
void flush_database(const std::string& path);

}  // namespace varno::backup
