// A sale beside its floor: the 5-line cash sale through the dispatcher, and the same 12 rows it writes
// (header, lines, stock movements, payment) inserted into the same tables in one BEGIN IMMEDIATE ... COMMIT
// on a connection of the same pool, or by the sqlite3 shell, without the command's reads and checks.
// bench_sale_wait's, benchmark code only.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "sale_wait/phases.h"

namespace varno::bench::sale_wait {

// The rows a sale writes, as statements with their values: the floor runs them bound, the shell as text.
struct Row {
  const char* sql;
  std::vector<std::string> values;
};

// The 12 rows of a sale made from `args` (SaleMaker's), with fresh ids. The header names its time itself, so
// its statement is not the command's and the floor's rows are told apart from a sale's.
std::vector<Row> rows_of(const nlohmann::json& args);

class Seller {
 public:
  Seller(Shop& shop, StatementTrace& trace) : shop_(shop), trace_(trace), maker_(shop) {}
  // A 5-line sale through the dispatcher, with its phases.
  Timed sale();
  // A sale's 12 rows in one BEGIN IMMEDIATE ... COMMIT.
  Timed floor();
  // The next sale's rows, for the shell.
  std::vector<Row> rows() { return rows_of(maker_.next(5)); }

 private:
  Shop& shop_;
  StatementTrace& trace_;
  SaleMaker maker_;
};

// The sqlite3 shell's time for a sale's 12 rows in one transaction on the same file, in its journal mode,
// with synchronous FULL as the program's connections: `runs` transactions in one shell, timed as a whole,
// less the same shell opening the file and running nothing, divided by `runs`. (The shell's .timer shows
// whole milliseconds, too coarse for one transaction.)
double shell_floor_ms(const std::string& sqlite3, const std::string& db, Seller& seller, int runs);

}  // namespace varno::bench::sale_wait
