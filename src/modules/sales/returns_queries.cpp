// Return statements; every value is bound.
#include "modules/sales/returns_queries.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"
#include "modules/inventory/queries.h"

namespace varno::sales::queries {

namespace {
// Stores a return as a header, its lines, stock movements and refund payments, and reads it back.
// The functions here neither begin nor commit a transaction, so binding the writes into one unit
// is left to the caller. The header is meant to go in first, because the other inserts carry its
// id. Header reads share one SELECT prefix, and its column order must agree with the field table
// that decodes the row.
constexpr const char* kTarget = "varno_lib::modules::sales::queries";
// The text stops after "WHERE ", so each use must append its own condition. Rows are decoded from
// column 0 in this order, so a column moved here must move in kSaleReturn too.
constexpr const char* kReturnHeader = "SELECT id, sale_id, shift_id, total, created_at FROM returns WHERE ";
}  // namespace

SaleReturn insert_return(db::Connection& conn, const std::string& id, const std::string& sale_id,
                         const std::string& shift_id, const std::string& total) {
  log::debug(kTarget, fmt::format("[sales::queries] insert_return id={} sale_id={} shift_id={} total={}", id, sale_id,
                                  shift_id, total));
  // created_at is not among the columns written, so its value comes from the database side, and
  // the SELECT below is what brings it into the returned record.
  conn.execute("INSERT INTO returns (id, sale_id, shift_id, total) VALUES (?, ?, ?, ?)", id, sale_id, shift_id, total);
  auto st = conn.prepare(std::string(kReturnHeader) + "id = ?");
  st.bind(1, id);
  // The row was inserted just above on this connection, so its absence counts as a database error
  // and not as a NotFound for the caller.
  if (!st.step()) throw db::DbError::no_row();
  return SaleReturn::from_row(st);
}

void insert_return_line(db::Connection& conn, const std::string& id, const std::string& return_id,
                        const std::string& sale_line_id, const std::string& product_id, const std::string& quantity,
                        const std::string& price_per_unit, const std::string& line_total) {
  log::debug(kTarget, fmt::format("[sales::queries] insert_return_line id={} return_id={} product_id={} qty={}", id,
                                  return_id, product_id, quantity));
  conn.execute(
      "INSERT INTO return_lines (id, return_id, sale_line_id, product_id, quantity, price_per_unit, line_total) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      id, return_id, sale_line_id, product_id, quantity, price_per_unit, line_total);
}

// Hands the movement to the inventory module with the quantity unchanged, so the caller must pass
// it with the sign that puts goods back: a return of 2 is passed as "2", not "-2".
void insert_return_movement(db::Connection& conn, const std::string& id, const std::string& product_id,
                            const std::string& quantity, const std::string& cost, const std::string& return_id) {
  log::debug(kTarget, fmt::format("[sales::queries] insert_return_movement product_id={} pos_qty={} return_id={}",
                                  product_id, quantity, return_id));
  inventory::queries::append_movement(conn, id, product_id, quantity, cost, "return", return_id);
}

void insert_return_payment(db::Connection& conn, const std::string& id, const std::string& return_id,
                           const std::string& payment_method_id, const std::string& amount) {
  log::debug(kTarget, fmt::format("[sales::queries] insert_return_payment id={} return_id={} pm_id={} amount={}", id,
                                  return_id, payment_method_id, amount));
  conn.execute("INSERT INTO return_payments (id, return_id, payment_method_id, amount) VALUES (?, ?, ?, ?)", id,
               return_id, payment_method_id, amount);
}

std::optional<SaleReturn> find_return_by_sale(db::Connection& conn, const std::string& sale_id) {
  log::debug(kTarget, fmt::format("[sales::queries] find_return_by_sale sale_id={}", sale_id));
  // There is no ORDER BY, so the statement relies on a sale having one return at most. return_body
  // keeps that rule by calling this function before it inserts.
  auto st = conn.prepare(std::string(kReturnHeader) + "sale_id = ? LIMIT 1");
  st.bind(1, sale_id);
  if (!st.step()) return std::nullopt;
  return SaleReturn::from_row(st);
}

ReturnDetail get_return_detail(db::Connection& conn, const std::string& return_id) {
  log::debug(kTarget, fmt::format("[sales::queries] get_return_detail return_id={}", return_id));
  ReturnDetail d;
  {
    auto st = conn.prepare(std::string(kReturnHeader) + "id = ?");
    st.bind(1, return_id);
    // The header is read first so that an unknown id ends in NotFound; the two queries below would
    // merely give empty lists for it.
    if (!st.step()) throw AppError::not_found("return " + quoted_input(return_id));
    d.ret = SaleReturn::from_row(st);
  }
  {
    // Both joins are inner, so a line is listed when its product and the product's unit exist. The
    // names are those of the catalog at the time of reading, while quantity and prices are the
    // values stored with the return.
    auto st = conn.prepare(
        "SELECT rl.id, rl.return_id, rl.sale_line_id, rl.product_id, p.name AS product_name, u.name AS unit_name, "
        "rl.quantity, rl.price_per_unit, rl.line_total FROM return_lines rl "
        "JOIN products p ON p.id = rl.product_id JOIN units u ON u.id = p.unit_id "
        "WHERE rl.return_id = ? ORDER BY rl.id");
    st.bind(1, return_id);
    while (st.step()) d.lines.push_back(ReturnLine::from_row(st));
  }
  {
    // Refunds in the order they were given.
    auto st = conn.prepare(
        "SELECT rp.id, rp.return_id, rp.payment_method_id, pm.name AS payment_method_name, rp.amount "
        "FROM return_payments rp JOIN payment_methods pm ON pm.id = rp.payment_method_id "
        "WHERE rp.return_id = ? ORDER BY rp.rowid");
    st.bind(1, return_id);
    while (st.step()) d.payments.push_back(ReturnPayment::from_row(st));
  }
  log::debug(kTarget, fmt::format("[sales::queries] get_return_detail done lines={} payments={}", d.lines.size(),
                                  d.payments.size()));
  return d;
}

}  // namespace varno::sales::queries
