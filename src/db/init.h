// init_database: from a file path to a pool on a database at the current schema (checksum repair first,
// then the embedded migrations). Used at start-up, on restore candidates, and by samplefill.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/pool.h"

namespace varno::db {

// Throws AppError: Internal "Invalid DB path: …", Database (cannot connect / repair failed),
// Internal "Migration error: …".
std::shared_ptr<Pool> init_database(const std::string& path);

// Rewrites stored checksums computed over CRLF scripts to the embedded LF ones. Throws DbError.
std::uint32_t repair_migration_checksums(Pool& pool);

// Opens a pool on an existing file without creating it and without migrating (restore checks).
std::shared_ptr<Pool> open_database_file(const std::string& path);

}  // namespace varno::db
