// The eleven embedded schema migrations and the procedure that applies them, recording each in the
// bookkeeping table with its SHA-384 checksum.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool.h"

namespace varno::db {

// The one name of the migration bookkeeping table.
inline constexpr const char* kMigrationsTable = "schema_migrations";

struct EmbeddedScript {
  std::int64_t version;
  const char* description;
  std::string_view sql;
};
const std::vector<EmbeddedScript>& embedded_scripts();  // generated at build time

struct Migration {
  std::int64_t version;
  std::string description;
  std::string_view sql;
  std::vector<unsigned char> checksum;  // SHA-384 of the exact bytes
};

// Ascending by version.
const std::vector<Migration>& migrations();

std::vector<unsigned char> sha384(std::string_view bytes);

// Applies what the database lacks. Throws MigrateError with the procedure's text.
class MigrateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
void run_migrations(Pool& pool, const std::vector<Migration>& list);

}  // namespace varno::db
