// A database's schema objects as the program compares them: by kind and name, with their SQL in a form
// that ignores only how white space was laid out. Restore candidates and a write-ahead log replayed in a
// copy are held against what the program's own initialisation makes.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "db/sqlite.h"

namespace varno::db {

// (type, name) -> comparable SQL. The engine's own objects (its sequence and statistics tables, the
// indexes behind UNIQUE and PRIMARY KEY constraints) are left out: they come and go with the data.
using SchemaObjects = std::map<std::pair<std::string, std::string>, std::string>;

// Runs of white space outside quotes and comments become one space; every other byte counts.
std::string comparable_sql(std::string_view sql);

// The objects of the database `conn` opened. Throws DbError.
SchemaObjects schema_objects(Connection& conn);

// What this program's own initialisation creates, read from a file it has just initialised. Made once
// per process. Throws what making that file throws: std::filesystem::filesystem_error for its temporary
// folder, AppError from the initialisation.
const SchemaObjects& own_schema_objects();

}  // namespace varno::db
