// The checks that a database file other than the live one is sound and holds only the program's objects:
// a restore candidate and a log replayed in a copy pass the same two.
#pragma once

#include <optional>
#include <string>

#include "db/schema_objects.h"
#include "db/sqlite.h"

namespace varno::db {

// Whether SQLite's own check answers "ok" and nothing else: PRAGMA integrity_check (every page, and every
// index entry matched with its row), or with `quick` PRAGMA quick_check (every page, without the
// matching). Gives `conn` a page cache large enough for the check, kept after it. Throws DbError.
bool integrity_ok(Connection& conn, bool quick = false);

// Why `objects` are not all the program's, or nothing. Each must be one of the program's by kind and
// name; with `earlier`, each must also be defined as the program defines it or as `*earlier` did (the
// same file before a log's replay: a file not yet migrated defines its tables the older way).
std::optional<std::string> not_the_programs(const SchemaObjects& objects, const SchemaObjects* earlier = nullptr);

}  // namespace varno::db
