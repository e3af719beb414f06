// The floor under a sale during the start-up snapshot: the rows of the program's last sale written again,
// under new ids, by a connection of plain SQLite (no pool, no dispatcher, SQLite's own file system) in
// one immediate transaction synced as the program syncs, timed to the end of its COMMIT.
#pragma once

#include <string>

struct sqlite3;

namespace varno::bench {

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
