// Plain SQLite writing a sale beside the program's own snapshot (the first-sale bench's "plain" column): the
// rows of the program's last sale written again, under new ids, by a connection of plain SQLite (no pool, no
// dispatcher, SQLite's own file system) in one immediate transaction synced as the program syncs, timed to
// the end of its COMMIT.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace varno::bench {

// One table's rows of a sale as read, and the statement that writes such a row again (all its columns).
struct SaleTableRows {
  const char* table;
  const char* key;  // the column that names the sale
  std::vector<std::string> columns;
  std::vector<std::vector<sqlite3_value*>> rows;
  sqlite3_stmt* insert = nullptr;  // null when it could not be prepared

  SaleTableRows(const char* table, const char* key) : table(table), key(key) {}
  SaleTableRows(SaleTableRows&& o) noexcept;
  SaleTableRows& operator=(SaleTableRows&&) = delete;
  ~SaleTableRows();
};

// The rows of `sale` in each of a sale's tables (the sale, its lines, payments and stock movements).
std::vector<SaleTableRows> read_sale_rows(sqlite3* db, const std::string& sale);

// Writes every row of `tables` again through its INSERT, in one immediate transaction: each column gets the
// text `replace` answers for it (given the table, the column and the value read, as text), or the value read
// when it answers nothing. Answers the milliseconds from BEGIN IMMEDIATE to the end of COMMIT, or a negative
// number when it failed (rolled back, and said on the standard error after `who`).
using Replace =
    std::function<std::optional<std::string>(const SaleTableRows&, const std::string& column, const char* text)>;
double write_again_timed(sqlite3* db, std::vector<SaleTableRows>& tables, const char* who, const Replace& replace);

class PlainSale {
 public:
  explicit PlainSale(const std::string& db_path);
  ~PlainSale();
  PlainSale(const PlainSale&) = delete;
  PlainSale& operator=(const PlainSale&) = delete;

  // Writes the newest sale's rows (the sale, its lines, payments and stock movements) again; answers the
  // milliseconds it took, or a negative number when it failed.
  double write_again();

 private:
  sqlite3* db_ = nullptr;
  int round_ = 0;
};

}  // namespace varno::bench
