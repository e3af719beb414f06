// Schema objects read and compared, and the program's own made once in a temporary file.
#include "db/schema_objects.h"

#include <filesystem>

#include "core/ulid.h"
#include "db/init.h"

namespace varno::db {

namespace fs = std::filesystem;

// A file whose scripts were once applied with CRLF line ends still matches.
std::string comparable_sql(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  bool space = false;
  for (std::size_t i = 0; i < sql.size();) {
    char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      space = true;
      ++i;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    std::size_t end = i + 1;
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      // A quoted run, as written ('' and "" inside are two quotes, which the next run takes).
      const char close = c == '[' ? ']' : c;
      end = sql.find(close, i + 1);
      end = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (sql.substr(i, 2) == "--") {
      // To its line end, which stays one (a CR before it belongs to the line end).
      const std::size_t nl = sql.find('\n', i);
      std::string_view text = sql.substr(i, nl == std::string_view::npos ? std::string_view::npos : nl - i);
      if (text.ends_with('\r')) text.remove_suffix(1);
      out.append(text);
      if (nl == std::string_view::npos) break;
      out += '\n';
      i = nl + 1;
      continue;
    } else if (sql.substr(i, 2) == "/*") {
      end = sql.find("*/", i + 2);
      end = end == std::string_view::npos ? sql.size() : end + 2;
    }
    out.append(sql.substr(i, end - i));
    i = end;
  }
  return out;
}

// Any object but the engine's own, a trigger or view under an "sqlite_" name too, counts; the indexes the
// engine makes follow from their table's SQL.
SchemaObjects schema_objects(Connection& conn) {
  auto st = conn.prepare(
      "SELECT type, name, sql FROM sqlite_master WHERE NOT ("
      "(type = 'table' AND name IN ('sqlite_sequence', 'sqlite_stat1', 'sqlite_stat2', 'sqlite_stat3', "
      "'sqlite_stat4')) OR (type = 'index' AND name LIKE 'sqlite\\_autoindex\\_%' ESCAPE '\\'))");
  SchemaObjects out;
  while (st.step()) out.emplace(std::pair(st.text(0), st.text(1)), comparable_sql(st.opt_text(2).value_or("")));
  return out;
}

// What this program's own initialisation creates, read from a file it has just initialised, so that every
// object it adds after the migrations counts without being listed here. Made once per process.
const SchemaObjects& own_schema_objects() {
  static const SchemaObjects objects = [] {
    auto dir = fs::temp_directory_path() / ("varno-schema-" + new_ulid());
    fs::create_directories(dir);
    struct Remove {
      fs::path dir;
      ~Remove() {
        std::error_code ec;
        fs::remove_all(dir, ec);
      }
    } remove{dir};
    const std::string path = (dir / "schema.db").string();
    auto pool = init_database(path);
    PoolCloser closer{*pool};
    auto conn = pool->acquire();
    return schema_objects(*conn);
  }();
  return objects;
}

}  // namespace varno::db
