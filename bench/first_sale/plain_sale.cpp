// The plain SQLite writer of the first-sale bench, and the rows of a sale it and the floor write again.
#include "first_sale/plain_sale.h"

#include <sqlite3.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "timing.h"

namespace varno::bench {

namespace {

// Reads the rows a sale has in four tables and writes copies back under other ids, timing the
// transaction. read_sale_rows pairs the copied values with a prepared INSERT over the same
// columns, and write_again_timed binds and runs those, asking a callback which columns change.
// PlainSale::write_again reads afresh on each call, so it copies its own previous copy unless a
// newer sale was added. The sales row is written first, so that rows naming the new sale can find
// it with foreign keys on.
struct Copied {
  const char* table;
  const char* key;
};
// A sale's rows, each table's copy keyed by the sale it belongs to.
constexpr Copied kTables[] = {
    {"sales", "id"}, {"sale_lines", "sale_id"}, {"sale_payments", "sale_id"}, {"stock_movements", "document_id"}};

int exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

}  // namespace

// The source must be emptied: the values and the statement have one owner, and a growing vector
// destroys the moved-from object, which would otherwise free them.
SaleTableRows::SaleTableRows(SaleTableRows&& o) noexcept
    : table(o.table), key(o.key), columns(std::move(o.columns)), rows(std::move(o.rows)), insert(o.insert) {
  o.rows.clear();
  o.insert = nullptr;
}

SaleTableRows::~SaleTableRows() {
  sqlite3_finalize(insert);
  for (auto& row : rows)
    for (auto* v : row) sqlite3_value_free(v);
}

std::vector<SaleTableRows> read_sale_rows(sqlite3* db, const std::string& sale) {
  std::vector<SaleTableRows> tables;
  for (const auto& t : kTables) {
    SaleTableRows& r = tables.emplace_back(t.table, t.key);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, fmt::format("SELECT name FROM pragma_table_info('{}')", t.table).c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      r.columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // One column order serves columns, the SELECT and the INSERT, so index i means the same column
    // in all three; id and total give "id, total" and "?, ?".
    std::string names, marks;
    for (const auto& c : r.columns) {
      names += (names.empty() ? "" : ", ") + c;
      marks += marks.empty() ? "?" : ", ?";
    }
    // The stock movements have no index by document: read once, before anything is timed.
    sqlite3_prepare_v2(db, fmt::format("SELECT {} FROM {} WHERE {} = ?", names, t.table, t.key).c_str(), -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, sale.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
      // A column's value lasts only until the next step, so each is duplicated; the destructor of
      // SaleTableRows frees the duplicates.
      std::vector<sqlite3_value*> row;
      for (int i = 0; i < static_cast<int>(r.columns.size()); ++i)
        row.push_back(sqlite3_value_dup(sqlite3_column_value(st, i)));
      r.rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, fmt::format("INSERT INTO {} ({}) VALUES ({})", t.table, names, marks).c_str(), -1,
                           &r.insert, nullptr) != SQLITE_OK)
      r.insert = nullptr;
  }
  return tables;
}

double write_again_timed(sqlite3* db, std::vector<SaleTableRows>& tables, const char* who, const Replace& replace) {
  auto t0 = Clock::now();
  // A failed BEGIN leaves ok false, which skips every step below, so no row is written outside a
  // transaction.
  bool ok = exec(db, "BEGIN IMMEDIATE") == SQLITE_OK;
  for (auto& t : tables) {
    for (const auto& row : t.rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(row[i]));
        if (auto value = replace(t, t.columns[i], text))
          sqlite3_bind_text(t.insert, at, value->c_str(), -1, SQLITE_TRANSIENT);
        else
          sqlite3_bind_value(t.insert, at, row[i]);
      }
      ok = ok && sqlite3_step(t.insert) == SQLITE_DONE;
      // A stepped statement must be reset before it takes new values.
      sqlite3_reset(t.insert);
    }
  }
  ok = ok && exec(db, "COMMIT") == SQLITE_OK;
  const double ms = ms_since(t0);
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", who, sqlite3_errmsg(db));
    // Ends the open transaction, so that the next call can begin its own.
    exec(db, "ROLLBACK");
    return -1;
  }
  return ms;
}

PlainSale::PlainSale(const std::string& db_path) {
  sqlite3_open_v2(db_path.c_str(), &db_, SQLITE_OPEN_READWRITE, "unix");
  sqlite3_busy_timeout(db_, 5000);
  exec(db_, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;");
}

PlainSale::~PlainSale() { sqlite3_close_v2(db_); }

double PlainSale::write_again() {
  ++round_;
  std::string last;
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT id FROM sales ORDER BY rowid DESC LIMIT 1", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) last = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  // 22 characters kept, F and three digits make 26: round 7 ends in F007. Cutting to 22 drops the
  // previous round's tag when its copy is the newest sale.
  const std::string sale = fmt::format("{}F{:03d}", last.substr(0, 22), round_ % 1000);
  // The other row ids grow instead: a copy of a copy ends in F1F2.
  const std::string suffix = fmt::format("F{}", round_);
  // Each table's rows of that sale read first, then written again under new ids by one INSERT ... VALUES
  // each, as the program writes them.
  std::vector<SaleTableRows> tables = read_sale_rows(db_, last);
  bool ok = true;
  // Stops before the transaction when an INSERT could not be prepared, as write_again_timed uses
  // each without checking.
  for (const auto& r : tables) ok = ok && r.insert;
  if (!ok) return -1;
  return write_again_timed(
      db_, tables, "plain sale",
      [&](const SaleTableRows& r, const std::string& column, const char* text) -> std::optional<std::string> {
        if (column == r.key) return sale;
        if (column == "id") return std::string(text ? text : "") + suffix;
        return std::nullopt;
      });
}

}  // namespace varno::bench
