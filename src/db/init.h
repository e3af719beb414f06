// init_database: from a file path to a pool on a database at the current schema (write-ahead logging with
// synchronous FULL on every connection, checksum repair, then the embedded migrations). Used at start-up,
// on restore candidates (which the restore steps return to the rollback journal), and by samplefill.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "db/pool.h"

namespace varno::db {

// Throws AppError: Internal "Invalid DB path: …", Database (cannot connect / repair failed / an index
// cannot be made), Internal "Migration error: …".
std::shared_ptr<Pool> init_database(const std::string& path);

// An index that the program's reads need beyond those of the migrations: made by init_database after the
// migrations, outside their bookkeeping, on every file it opens (a restore candidate included).
struct ReadIndex {
  std::string_view name;
  std::string_view create_sql;  // "CREATE INDEX IF NOT EXISTS <name> ON …"
};
std::span<const ReadIndex> read_indexes();

// Rewrites stored checksums computed over CRLF scripts to the embedded LF ones. Throws DbError.
std::uint32_t repair_migration_checksums(Pool& pool);

// Opens a pool on an existing file without creating it and without migrating (restore checks).
std::shared_ptr<Pool> open_database_file(const std::string& path);

}  // namespace varno::db
