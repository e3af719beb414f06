// A thin RAII layer over SQLite: connections opened by their exact path, cached prepared statements with
// typed binding and reading, and statement logging (text and time only, never bound values).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace varno::db {

class Connection;

// SQLite (as Debian builds it) reads a file name that begins with "file:" as a URI; such a relative path
// gets a "./" so that every path names exactly that file.
std::string literal_path(const std::string& path);

// A statement's text as the SQL layer logs it: every run of blanks one space, none at either end.
std::string one_line(std::string_view sql);

// A prepared statement borrowed from its connection's cache; reset and unbound when it goes away.
class Statement {
 public:
  Statement(Connection& conn, sqlite3_stmt* stmt, std::string_view sql);
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Statement& bind(int index, std::nullopt_t);
  template <class T>
  Statement& bind(int index, const std::optional<T>& v) {
    return v ? bind(index, *v) : bind(index, std::nullopt);
  }
  Statement& bind_blob(int index, const void* data, std::size_t size);
  // A pointer for an SQL function of our own to read back by the same type name (sqlite3_bind_pointer); it
  // must outlive the statement's run.
  Statement& bind_pointer(int index, const void* pointer, const char* type);

  // Bind every argument in order, from parameter 1.
  template <class... A>
  Statement& bind_all(const A&... args) {
    int i = 0;
    (bind(++i, args), ...);
    return *this;
  }

  // Next row: true when a row is ready, false when the statement is done. Throws DbError.
  bool step();
  // Run to the end; answers the number of rows changed.
  std::int64_t exec();

  bool is_null(int col) const;
  std::string text(int col) const;  // NULL reads as a decode error
  // The same text without a copy; valid until the next step or reset (for loops over many rows).
  std::string_view text_view(int col) const;
  std::optional<std::string_view> opt_text_view(int col) const;
  std::optional<std::string> opt_text(int col) const;
  std::int64_t int64(int col) const;
  std::optional<std::int64_t> opt_int64(int col) const;
  bool flag(int col) const { return int64(col) != 0; }
  std::vector<unsigned char> blob(int col) const;
  int column_count() const;

 private:
  void finish();
  Connection* conn_;
  sqlite3_stmt* stmt_;
  std::string_view sql_;
  std::chrono::steady_clock::time_point started_{};
  bool running_ = false;
  bool done_ = false;
  std::int64_t rows_ = 0;
};

class Connection {
 public:
  // Opens exactly this path (no URI parsing), with extended result codes, foreign keys on and a 5 s busy
  // time-out, then runs `setup` (settings of the caller's own, such as PRAGMAs). Throws DbError.
  static std::unique_ptr<Connection> open(const std::string& path, bool create_if_missing, std::string_view setup = {});
  // The database file alone as it lies, read-only (SQLite's "immutable" URI): takes no lock and never
  // opens or replays the log beside it. Throws DbError.
  static std::unique_ptr<Connection> open_immutable(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Statement prepare(std::string_view sql);
  // Run several statements (a script); nothing is cached.
  void exec_script(std::string_view sql);
  // Shorthand: prepare, bind all, run to the end; answers rows changed.
  template <class... A>
  std::int64_t execute(std::string_view sql, const A&... args) {
    auto st = prepare(sql);
    st.bind_all(args...);
    return st.exec();
  }

  bool in_transaction() const;
  // Inside a transaction that has written (or holds the write lock since BEGIN IMMEDIATE).
  bool in_write_transaction() const;
  std::int64_t changes() const;
  sqlite3* raw() const { return db_; }
  const std::string& path() const { return path_; }

  std::chrono::steady_clock::time_point created() const { return created_; }

  [[noreturn]] void throw_last_error() const;

 private:
  Connection(sqlite3* db, std::string path);
  // Opens `name` (a path or a URI) with `flags`, as every connection is set up; `path` is what it names.
  static std::unique_ptr<Connection> open_as(const std::string& name, const std::string& path, int flags);
  sqlite3* db_;
  std::string path_;
  std::chrono::steady_clock::time_point created_;
  struct Cached {
    sqlite3_stmt* stmt;
    std::uint64_t last_use;
    bool in_use;
  };
  std::unordered_map<std::string, Cached> cache_;
  std::uint64_t use_counter_ = 0;
  friend class Statement;
  void release(sqlite3_stmt* stmt, std::string_view sql);
};

}  // namespace varno::db
