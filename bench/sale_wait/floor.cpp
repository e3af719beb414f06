// The sale, its floor and the shell's floor. Benchmark code only.
#include "sale_wait/floor.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>

#include "core/time.h"
#include "core/ulid.h"
#include "db/sqlite.h"
#include "shell_quote.h"

namespace varno::bench::sale_wait {

using nlohmann::json;

// For n lines this gives 1 + n + n + 1 rows, so 12 for a sale of five. The sale's id is made once
// and shared by the rows. The total is the amount of the first payment, and further payments are
// not read.
std::vector<Row> rows_of(const json& args) {
  std::string sale = varno::new_ulid(), total = args["payments"][0]["amount"];
  std::vector<Row> rows;
  // The header comes first because the later rows refer to its id. kind_of looks for this column
  // list word for word to tell a floor insert from a sale's header, so a change here needs the
  // same change there.
  rows.push_back({"INSERT INTO sales (id, shift_id, total, created_at) VALUES (?, ?, ?, ?)",
                  {sale, args["shiftId"], total, varno::timeutil::utc_now_text()}});
  // line_total is written as the unit price, and each stock movement below takes off one piece,
  // which matches lines with a quantity of 1.
  for (const auto& l : args["lines"])
    rows.push_back(
        {"INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) "
         "VALUES (?, ?, ?, ?, ?, ?)",
         {varno::new_ulid(), sale, l["productId"], l["quantity"], l["pricePerUnit"], l["pricePerUnit"]}});
  for (const auto& l : args["lines"])
    rows.push_back(
        {"INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id) "
         "VALUES (?, ?, ?, ?, ?, ?)",
         {varno::new_ulid(), l["productId"], "-1", "0", "sale", sale}});
  rows.push_back(
      {"INSERT INTO sale_payments (id, sale_id, payment_method_id, amount, amount_tendered) "
       "VALUES (?, ?, ?, ?, ?)",
       {varno::new_ulid(), sale, args["payments"][0]["paymentMethodId"], total, total}});
  return rows;
}

namespace {

// The statement with its values written in, as SQL text literals.
std::string as_text(const Row& row) {
  std::string out;
  std::size_t next = 0;
  // Each "?" takes the next value, so VALUES (?, ?) with a'b and -1 becomes VALUES ('a''b', '-1').
  // A "?" inside a quoted text would be replaced as well, and too few values make at() throw.
  for (const char* c = row.sql; *c; ++c) {
    if (*c != '?') {
      out += *c;
      continue;
    }
    out += '\'';
    for (char ch : row.values.at(next++)) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    out += '\'';
  }
  return out + ";";
}

}  // namespace

Timed Seller::sale() {
  // The arguments are made before probed starts its clock, so only the command is timed.
  json args = maker_.next(5);
  return probed(trace_, "sale header insert", [&] {
    varno::Reply r = shop_.dispatcher().call("create_sale", args);
    // probed catches this and returns it as a failed Timed with the reply's text as its error.
    if (!r.ok) throw std::runtime_error(r.json);
  });
}

Timed Seller::floor() {
  auto rows = rows_of(maker_.next(5));
  return probed(trace_, "floor insert", [&] {
    // Getting the connection and preparing the statements lie inside the timed body, so the floor
    // includes them.
    auto conn = shop_.pool().acquire();
    varno::db::Transaction tx(conn, varno::db::Transaction::Mode::Immediate);
    for (const auto& row : rows) {
      auto st = conn->prepare(row.sql);
      // SQLite numbers its parameters from 1, the vector from 0.
      for (std::size_t i = 0; i < row.values.size(); ++i) st.bind(static_cast<int>(i + 1), row.values[i]);
      st.exec();
    }
    tx.commit();
  });
}

double shell_floor_ms(const std::string& sqlite3, const std::string& db, Seller& seller, int runs) {
  // Runs one script in a fresh shell process and returns its wall time, or -1 if the file cannot
  // be written or the shell ends with an error. The script is deleted after the run.
  auto shell_ms = [&](const std::string& script) {
    std::string path = db + ".floor.sql";
    {
      std::FILE* f = std::fopen(path.c_str(), "w");
      if (!f) return -1.0;
      std::fputs(script.c_str(), f);
      std::fclose(f);
    }
    std::string cmd =
        fmt::format("{} {} < {} > /dev/null 2>&1", shell_quote(sqlite3), shell_quote(db), shell_quote(path));
    auto t0 = Clock::now();
    int rc = std::system(cmd.c_str());
    double ms = ms_since(t0);
    std::filesystem::remove(path);
    return rc == 0 ? ms : -1.0;
  };
  // Both settings belong to a connection and not to the file, so each shell has to set them. The
  // bare runs do so too, which takes their cost out of the result.
  std::string head = "PRAGMA synchronous = FULL;\nPRAGMA foreign_keys = ON;\n", script = head;
  for (int r = 0; r < runs; ++r) {
    script += "BEGIN IMMEDIATE;\n";
    // rows() makes a new sale each time, so no id is inserted twice.
    for (const auto& row : seller.rows()) script += as_text(row) + "\n";
    script += "COMMIT;\n";
  }
  std::vector<double> bare;
  for (int i = 0; i < 5; ++i) bare.push_back(shell_ms(head + "SELECT 1;\n"));
  double whole = shell_ms(script);
  if (whole < 0) return -1;
  // A whole run of 260 ms with a bare median of 10 ms and 50 runs gives 5 ms for each transaction.
  return (whole - stats_of(bare).median) / runs;
}

}  // namespace varno::bench::sale_wait
