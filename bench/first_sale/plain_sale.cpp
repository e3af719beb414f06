// The plain SQLite writer of the first-sale bench's floor.
#include "first_sale/plain_sale.h"

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "timing.h"

namespace varno::bench {

namespace {

struct Copied {
  const char* table;
  const char* key;  // the column that names the sale
};
// A sale's rows, each table's copy keyed by the sale it belongs to.
constexpr Copied kTables[] = {
    {"sales", "id"}, {"sale_lines", "sale_id"}, {"sale_payments", "sale_id"}, {"stock_movements", "document_id"}};

std::vector<std::string> columns(sqlite3* db, const char* table) {
  std::vector<std::string> out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, fmt::format("SELECT name FROM pragma_table_info('{}')", table).c_str(), -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return out;
}

int exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

}  // namespace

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
  const std::string sale = fmt::format("{}F{:03d}", last.substr(0, 22), round_ % 1000);
  const std::string suffix = fmt::format("F{}", round_);
  // Each table's rows of that sale read first (the stock movements have no index by document), then
  // written again under new ids by one INSERT ... VALUES each, as the program writes them.
  struct Rows {
    sqlite3_stmt* insert = nullptr;
    std::vector<std::vector<sqlite3_value*>> rows;
    std::vector<std::string> names;
    const char* key;
  };
  std::vector<Rows> tables;
  bool ok = true;
  for (const auto& t : kTables) {
    Rows r;
    r.key = t.key;
    r.names = columns(db_, t.table);
    std::string names, marks;
    for (const auto& c : r.names) {
      names += (names.empty() ? "" : ", ") + c;
      marks += marks.empty() ? "?" : ", ?";
    }
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db_, fmt::format("SELECT {} FROM {} WHERE {} = ?", names, t.table, t.key).c_str(), -1, &read,
                       nullptr);
    sqlite3_bind_text(read, 1, last.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(read) == SQLITE_ROW) {
      std::vector<sqlite3_value*> row;
      for (int i = 0; i < static_cast<int>(r.names.size()); ++i)
        row.push_back(sqlite3_value_dup(sqlite3_column_value(read, i)));
      r.rows.push_back(std::move(row));
    }
    sqlite3_finalize(read);
    ok = ok && sqlite3_prepare_v2(db_, fmt::format("INSERT INTO {} ({}) VALUES ({})", t.table, names, marks).c_str(),
                                  -1, &r.insert, nullptr) == SQLITE_OK;
    tables.push_back(std::move(r));
  }
  auto t0 = Clock::now();
  ok = ok && exec(db_, "BEGIN IMMEDIATE") == SQLITE_OK;
  for (auto& r : tables) {
    for (const auto& row : r.rows) {
      for (std::size_t i = 0; ok && i < row.size(); ++i) {
        const int at = static_cast<int>(i) + 1;
        if (r.names[i] == r.key)
          sqlite3_bind_text(r.insert, at, sale.c_str(), -1, SQLITE_TRANSIENT);
        else if (r.names[i] == "id")
          sqlite3_bind_text(r.insert, at, (reinterpret_cast<const char*>(sqlite3_value_text(row[i])) + suffix).c_str(),
                            -1, SQLITE_TRANSIENT);
        else
          sqlite3_bind_value(r.insert, at, row[i]);
      }
      ok = ok && sqlite3_step(r.insert) == SQLITE_DONE;
      sqlite3_reset(r.insert);
    }
  }
  ok = ok && exec(db_, "COMMIT") == SQLITE_OK;
  const double ms = ms_since(t0);
  for (auto& r : tables) {
    sqlite3_finalize(r.insert);
    for (auto& row : r.rows)
      for (auto* v : row) sqlite3_value_free(v);
  }
  if (!ok) {
    std::fprintf(stderr, "plain sale: %s\n", sqlite3_errmsg(db_));
    exec(db_, "ROLLBACK");
    return -1;
  }
  return ms;
}

}  // namespace varno::bench
