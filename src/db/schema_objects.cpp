// Schema objects read and compared, and the program's own made once in a temporary file.
#include "db/schema_objects.h"

#include <filesystem>

#include "core/ulid.h"
#include "db/error.h"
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

namespace {

// The query planner's statistics tables as ANALYZE defines them (stat2 and stat3 by older versions of
// SQLite). A restore drops them from its copy; under one of these names but defined otherwise, a table is
// the file's own like any other.
constexpr std::pair<std::string_view, std::string_view> kStatistics[] = {
    {"sqlite_stat1", "CREATE TABLE sqlite_stat1(tbl,idx,stat)"},
    {"sqlite_stat2", "CREATE TABLE sqlite_stat2(tbl,idx,sampleno,sample)"},
    {"sqlite_stat3", "CREATE TABLE sqlite_stat3(tbl,idx,neq,nlt,ndlt,sample)"},
    {"sqlite_stat4", "CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)"},
};

bool is_statistics(std::string_view type, std::string_view name, std::string_view sql) {
  if (type != "table") return false;
  for (const auto& [stat, definition] : kStatistics)
    if (name == stat) return sql == definition;
  return false;
}

}  // namespace

// Only an object with no SQL text is the engine's own: the indexes behind UNIQUE and PRIMARY KEY
// constraints, which follow from their table's SQL (SQLite takes such an entry for nothing else). A name
// proves nothing: with writable_schema any object can be given a reserved one, such as an index of the
// file's own called "sqlite_autoindex_...".
SchemaObjects schema_objects(Connection& conn) {
  auto st = conn.prepare("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL");
  SchemaObjects out;
  while (st.step()) {
    std::string sql = comparable_sql(st.text_view(2));
    if (is_statistics(st.text_view(0), st.text_view(1), sql)) continue;
    out.emplace(std::pair(st.text(0), st.text(1)), std::move(sql));
  }
  return out;
}

FileSettings file_settings(Connection& conn) {
  auto number = [&](const char* pragma) {
    auto st = conn.prepare(pragma);
    if (!st.step()) throw DbError::no_row();
    return st.int64(0);
  };
  FileSettings out;
  out.page_size = number("PRAGMA page_size");
  out.auto_vacuum = number("PRAGMA auto_vacuum");
  auto st = conn.prepare("PRAGMA encoding");
  if (!st.step()) throw DbError::no_row();
  out.encoding = st.text(0);
  return out;
}

namespace {

struct OwnFile {
  SchemaObjects objects;
  FileSettings settings;
};

// What this program's own initialisation creates, read from a file it has just initialised, so that every
// object it adds after the migrations counts without being listed here, and every setting is the one the
// engine the program runs with gives a new file. Made once per process.
const OwnFile& own_file() {
  static const OwnFile own = [] {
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
    return OwnFile{schema_objects(*conn), file_settings(*conn)};
  }();
  return own;
}

}  // namespace

const SchemaObjects& own_schema_objects() { return own_file().objects; }

const FileSettings& own_file_settings() { return own_file().settings; }

}  // namespace varno::db
