// The integrity check's answer read, and the schema objects held against the program's own.
#include "db/file_checks.h"

#include <fmt/format.h>

namespace varno::db {

bool integrity_ok(Connection& conn, bool quick) {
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
