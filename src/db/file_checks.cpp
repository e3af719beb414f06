// The integrity check's answer read, and the schema objects held against the program's own.
#include "db/file_checks.h"

#include <fmt/format.h>

namespace varno::db {

// The page cache of a check's connection. The integrity check looks up the row of every index entry, all
// over the table: with the default 2 MB most lookups read their page from the file again, which took more
// processor time in the system than in SQLite on a 1.9 GB file (61 s of 111 s). 64 MB keeps enough of it
// (17 s of 62 s); the connections checked are the candidate's and the trial's copy, closed after.
constexpr const char* kCheckCache = "PRAGMA cache_size = -65536";

bool integrity_ok(Connection& conn, bool quick) {
  conn.exec_script(kCheckCache);
  auto st = conn.prepare(quick ? "PRAGMA quick_check" : "PRAGMA integrity_check");
  int rows = 0;
  bool ok = false;
  while (st.step()) {
    ++rows;
    ok = st.text_view(0) == "ok";
  }
  return rows == 1 && ok;
}

std::optional<std::string> not_the_programs(const SchemaObjects& objects, const SchemaObjects* earlier) {
  const SchemaObjects& own = own_schema_objects();
  for (const auto& [object, sql] : objects) {
    const auto mine = own.find(object);
    if (mine == own.end()) return fmt::format("{} {} is not the program's", object.first, object.second);
    if (!earlier || sql == mine->second) continue;
    const auto was = earlier->find(object);
    if (was == earlier->end() || sql != was->second)
      return fmt::format("{} {} is defined otherwise", object.first, object.second);
  }
  return std::nullopt;
}

}  // namespace varno::db
