// A database's schema objects as the program compares them: by kind and name, with their SQL in a form
// that ignores only how white space was laid out. Restore candidates and a write-ahead log replayed in a
// copy are held against what the program's own initialisation makes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "db/sqlite.h"

namespace varno::db {

// (type, name) -> comparable SQL. The engine's own objects (those with no SQL text: the indexes behind
// UNIQUE and PRIMARY KEY constraints) are left out, and so are the planner's statistics tables as ANALYZE
// defines them, which a restore drops; every other object counts, whatever its name.
using SchemaObjects = std::map<std::pair<std::string, std::string>, std::string>;

// Runs of white space outside quotes and comments become one space; every other byte counts.
std::string comparable_sql(std::string_view sql);

// The objects of the database `conn` opened. Throws DbError.
SchemaObjects schema_objects(Connection& conn);

// The settings a database file takes when it is made and keeps until it is rebuilt, as their pragmas
// answer them: page_size, encoding ("UTF-8", "UTF-16le", "UTF-16be") and auto_vacuum (0 none, 1 full,
// 2 incremental).
struct FileSettings {
  std::int64_t page_size = 0;
  std::string encoding;
  std::int64_t auto_vacuum = 0;
};

// The settings of the database `conn` opened. Throws DbError.
FileSettings file_settings(Connection& conn);

// What this program's own initialisation creates, read from a file it has just initialised. Made once
// per process. Throws what making that file throws: std::filesystem::filesystem_error for its temporary
// folder, AppError from the initialisation.
const SchemaObjects& own_schema_objects();
// The settings that file was given: those of every new file of this program. Made with it, throws as it.
const FileSettings& own_file_settings();

}  // namespace varno::db
