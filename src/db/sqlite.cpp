// SQLite connection and statement wrappers.
#include "db/sqlite.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "core/log.h"
#include "core/private_file.h"
#include "db/decimal_functions.h"
#include "db/time_functions.h"

namespace varno::db {

namespace {
constexpr std::size_t kCacheSize = 100;
constexpr const char* kSqlTarget = "varno_lib::db::sql";
}  // namespace

std::string one_line(std::string_view sql) {
  std::string out;
  bool space = false;
  for (char c : sql) {
    if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::string literal_path(const std::string& path) { return path.rfind("file:", 0) == 0 ? "./" + path : path; }

// ---- Connection ----

Connection::Connection(sqlite3* db, std::string path)
    : db_(db), path_(std::move(path)), created_(std::chrono::steady_clock::now()) {}

Connection::~Connection() {
  for (auto& [sql, c] : cache_) sqlite3_finalize(c.stmt);
  sqlite3_close_v2(db_);
}

std::unique_ptr<Connection> Connection::open(const std::string& path, bool create_if_missing, std::string_view setup) {
  if (path.find('\0') != std::string::npos) throw DbError::other("database path contains a NUL byte");
  // URI names on: literal_path keeps every path a plain name, and a snapshot's VACUUM INTO names the file
  // system that writes through its descriptor (db/descriptor_file.h) in a URI.
  int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI | (create_if_missing ? SQLITE_OPEN_CREATE : 0);
  // SQLite would create the file 0644 under the usual umask, and gives its journal, log and shared-memory
  // files the mode of the main file: made 0600 here first, all of them stay private. An empty file is a
  // new database to SQLite; an existing one is left as it is (EEXIST), and any other failure is SQLite's
  // to report when it opens the path itself.
  if (create_if_missing && !path.empty() && path != ":memory:") {
    std::error_code ec;
    int fd = create_private_file(literal_path(path), ec);
    if (fd >= 0) ::close(fd);
  }
  auto conn = open_as(literal_path(path), path, flags);
  if (!setup.empty()) conn->exec_script(setup);
  return conn;
}

std::unique_ptr<Connection> Connection::open_immutable(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw DbError::other("database path contains a NUL byte");
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c))
      uri += static_cast<char>(c);
    else
      uri += fmt::format("%{:02X}", c);
  }
  return open_as(uri + "?immutable=1", path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI);
}

std::unique_ptr<Connection> Connection::open_as(const std::string& name, const std::string& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    DbError e = db ? last_sqlite_error(db, path) : DbError::sqlite(rc, sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    throw e;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  std::unique_ptr<Connection> conn(new Connection(db, path));
  register_decimal_functions(db);
  register_time_functions(db);
  // Reading the schema makes a file that is not a database fail here rather than at first use. The page
  // cache is the connection's own (SQLite's built-in default of 2000 KiB, which every connection of a file
  // this program made has had): without it SQLite takes the one the file's header suggests, and a header
  // that says two billion pages lets each of the pool's ten connections keep the whole file in memory.
  conn->exec_script("PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_master; PRAGMA cache_size = -2000;");
  return conn;
}

void Connection::throw_last_error() const { throw last_sqlite_error(db_); }

Statement Connection::prepare(std::string_view sql) {
  std::string key(sql);
  auto it = cache_.find(key);
  if (it != cache_.end() && !it->second.in_use) {
    it->second.in_use = true;
    it->second.last_use = ++use_counter_;
    return Statement(*this, it->second.stmt, it->first);
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
    throw_last_error();
  if (it != cache_.end()) {
    // The cached copy is busy (a nested use of the same text): this one is not cached.
    return Statement(*this, stmt, std::string_view{});
  }
  if (cache_.size() >= kCacheSize) {
    auto victim = cache_.end();
    for (auto i = cache_.begin(); i != cache_.end(); ++i)
      if (!i->second.in_use && (victim == cache_.end() || i->second.last_use < victim->second.last_use)) victim = i;
    if (victim != cache_.end()) {
      sqlite3_finalize(victim->second.stmt);
      cache_.erase(victim);
    }
  }
  auto [pos, _] = cache_.emplace(std::move(key), Cached{stmt, ++use_counter_, true});
  return Statement(*this, stmt, pos->first);
}

void Connection::release(sqlite3_stmt* stmt, std::string_view sql) {
  if (sql.empty()) {
    sqlite3_finalize(stmt);
    return;
  }
  auto it = cache_.find(std::string(sql));
  if (it != cache_.end() && it->second.stmt == stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    it->second.in_use = false;
  } else {
    sqlite3_finalize(stmt);
  }
}

void Connection::exec_script(std::string_view sql) {
  auto started = std::chrono::steady_clock::now();
  std::string text(sql);
  char* err = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (err) sqlite3_free(err);
  auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (log::enabled(log::Level::Debug, kSqlTarget))
    log::debug(kSqlTarget, "sql script", {{"db.statement", one_line(sql).substr(0, 200)}, {"elapsed_s", elapsed}});
  if (rc != SQLITE_OK) throw_last_error();
}

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
bool Connection::in_write_transaction() const { return sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE; }
std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

// ---- Statement ----

Statement::Statement(Connection& conn, sqlite3_stmt* stmt, std::string_view sql)
    : conn_(&conn), stmt_(stmt), sql_(sql) {}

Statement::Statement(Statement&& o) noexcept
    : conn_(o.conn_),
      stmt_(o.stmt_),
      sql_(o.sql_),
      started_(o.started_),
      running_(o.running_),
      done_(o.done_),
      rows_(o.rows_) {
  o.stmt_ = nullptr;
}

Statement::~Statement() {
  if (!stmt_) return;
  if (running_ && !done_) finish();
  conn_->release(stmt_, sql_);
}

void Statement::finish() {
  done_ = true;
  auto elapsed = std::chrono::steady_clock::now() - started_;
  double secs = std::chrono::duration<double>(elapsed).count();
  bool slow = elapsed > std::chrono::seconds(1);
  if (slow || log::enabled(log::Level::Debug, kSqlTarget)) {
    const char* text = sqlite3_sql(stmt_);
    log::Fields f{{"db.statement", one_line(text ? text : "")}, {"rows_returned", rows_}, {"elapsed_s", secs}};
    if (slow)
      log::warn(kSqlTarget, "slow statement", f);
    else
      log::debug(kSqlTarget, "sql statement", f);
  }
}

Statement& Statement::bind(int index, std::string_view text) {
  if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    conn_->throw_last_error();
  return *this;
}
Statement& Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) conn_->throw_last_error();
  return *this;
}
Statement& Statement::bind(int index, std::nullopt_t) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) conn_->throw_last_error();
  return *this;
}
Statement& Statement::bind_blob(int index, const void* data, std::size_t size) {
  if (sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT) != SQLITE_OK) conn_->throw_last_error();
  return *this;
}

Statement& Statement::bind_pointer(int index, const void* pointer, const char* type) {
  if (sqlite3_bind_pointer(stmt_, index, const_cast<void*>(pointer), type, nullptr) != SQLITE_OK)
    conn_->throw_last_error();
  return *this;
}

bool Statement::step() {
  if (done_) return false;
  if (!running_) {
    running_ = true;
    started_ = std::chrono::steady_clock::now();
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    ++rows_;
    return true;
  }
  finish();
  if (rc == SQLITE_DONE) return false;
  DbError e = last_sqlite_error(conn_->raw());
  sqlite3_reset(stmt_);
  throw e;
}

std::int64_t Statement::exec() {
  while (step()) {
  }
  return sqlite3_changes64(conn_->raw());
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }
bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

std::optional<std::string_view> Statement::opt_text_view(int col) const {
  // One call for the text; only a null pointer asks whether the value was NULL (else memory ran out).
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  if (!p) {
    if (is_null(col)) return std::nullopt;
    if (sqlite3_errcode(conn_->raw()) == SQLITE_NOMEM) conn_->throw_last_error();
    return std::string_view();
  }
  return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::string_view Statement::text_view(int col) const {
  auto text = opt_text_view(col);
  if (!text) throw DbError::decode(fmt::format("unexpected null; try decoding as an `Option` (column {})", col));
  return *text;
}

std::string Statement::text(int col) const { return std::string(text_view(col)); }

std::optional<std::string> Statement::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

std::int64_t Statement::int64(int col) const {
  if (is_null(col)) throw DbError::decode(fmt::format("unexpected null; try decoding as an `Option` (column {})", col));
  return sqlite3_column_int64(stmt_, col);
}

std::optional<std::int64_t> Statement::opt_int64(int col) const {
  if (is_null(col)) return std::nullopt;
  return sqlite3_column_int64(stmt_, col);
}

std::vector<unsigned char> Statement::blob(int col) const {
  const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, col));
  int n = sqlite3_column_bytes(stmt_, col);
  return p ? std::vector<unsigned char>(p, p + n) : std::vector<unsigned char>{};
}

}  // namespace varno::db
