// Sale statements: the shared checks, the inserts of a sale and of a cancellation with their read-backs,
// and the reads of a sale's detail and a shift's completed sales.
#include "modules/sales/sales_queries.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"
#include "modules/inventory/queries.h"

namespace varno::sales::queries {

namespace {
// Runs the sale module's SQL one step at a time; no function here begins or commits a transaction,
// so what succeeds or fails together is decided by the caller. Recording goes from the checks to
// the sale row, then each line with its stock movement, then the payments. A row that the caller
// returns is selected again after its insert, so the result holds stored values. Cancelling starts
// from get_sale_detail, whose lines drive the opposite movements, and ends by changing the sale's
// status. Amounts and quantities are written as text that the caller has already computed.
constexpr const char* kTarget = "varno_lib::modules::sales::queries";

// The header columns that SaleRecord::from_row reads, with has_return computed from the returns.
constexpr const char* kSaleHeader =
    "SELECT id, shift_id, total, created_at, "
    "EXISTS(SELECT 1 FROM returns r WHERE r.sale_id = sales.id) AS has_return, "
    "COALESCE(status, 'completed') AS status FROM sales ";

// One row that must exist (a read-back of a row just written).
template <class T>
T read_back(db::Statement& st, T (*decode)(const db::Statement&, int)) {
  // The row was inserted on this same connection, so finding none is treated as a database failure
  // rather than as an empty result. While a sale is being recorded, insert_step catches this
  // DbError and converts it.
  if (!st.step()) throw db::DbError::no_row();
  return decode(st, 0);
}
}  // namespace

// ---- checks ----

void ensure_shift_open(db::Connection& conn, const std::string& shift_id) {
  // SELECT EXISTS yields a row even when nothing matches, so the flag decides, not the step. A
  // closed shift and an unknown id both give 0 and end in the same error.
  auto st = conn.prepare("SELECT EXISTS(SELECT 1 FROM shifts WHERE id = ? AND status = 'open')");
  st.bind(1, shift_id);
  if (st.step() && st.flag(0)) return;
  log::warn(kTarget, "[FIX:sale-validation] shift closed or missing", {{"shift_id", shift_id}});
  throw AppError::validation("Смена закрыта или не найдена");
}

// The result says whether the method is cash, not whether the check passed: false means an active
// non-cash method. An unusable method never returns, because a missing row and an inactive one
// both fail the WHERE clause and throw.
bool ensure_payment_method_active(db::Connection& conn, const std::string& payment_method_id) {
  auto st = conn.prepare("SELECT is_cash FROM payment_methods WHERE id = ? AND is_active = 1");
  st.bind(1, payment_method_id);
  if (st.step()) return st.flag(0);
  log::warn(kTarget, "[FIX:sale-validation] payment unavailable", {{"payment_id", payment_method_id}});
  throw AppError::validation("Способ оплаты недоступен");
}

// An unknown id is an ordinary result here, not an error, so the caller decides what a missing
// name means.
std::optional<std::string> get_product_name(db::Connection& conn, const std::string& product_id) {
  log::debug(kTarget, fmt::format("[sales::queries] get_product_name product_id={}", product_id));
  auto st = conn.prepare("SELECT name FROM products WHERE id = ?");
  st.bind(1, product_id);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

// Filtering on is_active in the query makes a withdrawn product look the same as an unknown one,
// so neither yields a price.
Decimal get_active_product_price(db::Connection& conn, const std::string& product_id) {
  auto st = conn.prepare("SELECT price FROM products WHERE id = ? AND is_active = 1");
  st.bind(1, product_id);
  if (!st.step()) throw AppError::validation("Товар недоступен");
  return inventory::queries::read_stored_decimal(st.text(0));
}

// Unlike the price lookup, this ignores is_active, so a sale can still be cancelled after its
// product was deactivated. A cancellation calls it for each line and therefore books the average
// cost of that moment, which may differ from the cost booked by the sale.
Decimal get_product_avg_cost(db::Connection& conn, const std::string& product_id) {
  log::debug(kTarget, fmt::format("[sales::queries] get_product_avg_cost product_id={}", product_id));
  auto st = conn.prepare("SELECT avg_cost FROM products WHERE id = ?");
  st.bind(1, product_id);
  if (!st.step()) throw AppError::not_found(fmt::format("product {}", quoted_input(product_id)));
  Decimal cost = inventory::queries::read_stored_decimal(st.text(0));
  log::debug(kTarget,
             fmt::format("[sales::queries] get_product_avg_cost product_id={} -> {}", product_id, cost.to_string()));
  return cost;
}

// ---- recording ----

SaleRecord insert_sale_tx(db::Connection& conn, const std::string& id, const std::string& shift_id,
                          const std::string& total) {
  log::debug(kTarget, fmt::format("[sales::queries] insert_sale_tx id={} shift_id={} total={}", id, shift_id, total));
  // Only three columns are supplied; created_at and status are left to the database, which is why
  // the row is read back instead of being built from the arguments.
  conn.execute("INSERT INTO sales (id, shift_id, total) VALUES (?, ?, ?)", id, shift_id, total);
  // The columns keep the order of kSaleHeader because the same from_row decodes both. has_return
  // is a constant 0: the sale was inserted a moment ago, so the returns table need not be
  // searched.
  auto st = conn.prepare(
      "SELECT id, shift_id, total, created_at, 0 AS has_return, COALESCE(status, 'completed') AS status "
      "FROM sales WHERE id = ?");
  st.bind(1, id);
  return read_back(st, &SaleRecord::from_row);
}

// line_total is stored as passed and is not checked against quantity and price here, so the caller
// must supply three figures that agree.
SaleLine insert_sale_line_tx(db::Connection& conn, const std::string& id, const std::string& sale_id,
                             const std::string& product_id, const std::string& quantity,
                             const std::string& price_per_unit, const std::string& line_total) {
  log::debug(kTarget, fmt::format("[sales::queries] insert_sale_line_tx id={} sale_id={} product_id={} qty={} price={}",
                                  id, sale_id, product_id, quantity, price_per_unit));
  conn.execute(
      "INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      id, sale_id, product_id, quantity, price_per_unit, line_total);
  auto st =
      conn.prepare("SELECT id, sale_id, product_id, quantity, price_per_unit, line_total FROM sale_lines WHERE id = ?");
  st.bind(1, id);
  return read_back(st, &SaleLine::from_row);
}

// The quantity must arrive already negated, since no sign is changed here: a sale of 3 is passed
// as -3. The journal row refers to the sale's id, not to the id of the sale line.
void insert_sale_movement_tx(db::Connection& conn, const std::string& id, const std::string& product_id,
                             const std::string& negated_quantity, const std::string& cost_per_unit,
                             const std::string& sale_id) {
  log::debug(kTarget, fmt::format("[sales::queries] insert_sale_movement_tx product_id={} neg_qty={} sale_id={}",
                                  product_id, negated_quantity, sale_id));
  inventory::queries::append_movement(conn, id, product_id, negated_quantity, cost_per_unit, "sale", sale_id);
}

// Writes one row per payment. The order of the calls matters, because get_sale_detail lists
// payments by rowid.
SalePayment insert_sale_payment_tx(db::Connection& conn, const std::string& id, const std::string& sale_id,
                                   const std::string& payment_method_id, const std::string& amount,
                                   const std::string& amount_tendered) {
  log::debug(kTarget,
             fmt::format("[sales::queries] insert_sale_payment_tx id={} sale_id={} pm_id={} amount={} tendered={}", id,
                         sale_id, payment_method_id, amount, amount_tendered));
  conn.execute(
      "INSERT INTO sale_payments (id, sale_id, payment_method_id, amount, amount_tendered) VALUES (?, ?, ?, ?, ?)", id,
      sale_id, payment_method_id, amount, amount_tendered);
  auto st =
      conn.prepare("SELECT id, sale_id, payment_method_id, amount, amount_tendered FROM sale_payments WHERE id = ?");
  st.bind(1, id);
  return read_back(st, &SalePayment::from_row);
}

// ---- reading ----

SaleDetail get_sale_detail(db::Connection& conn, const std::string& sale_id) {
  log::debug(kTarget, fmt::format("[sales::queries] get_sale_detail sale_id={}", sale_id));
  SaleDetail detail;
  {
    // Each block ends its statement before the next one is prepared. The header comes first so
    // that an unknown sale throws before any lines or payments are queried.
    auto st = conn.prepare(std::string(kSaleHeader) + "WHERE id = ?");
    st.bind(1, sale_id);
    if (!st.step()) throw AppError::not_found(fmt::format("sale {}", quoted_input(sale_id)));
    detail.sale = SaleRecord::from_row(st);
  }
  {
    // Product name, barcode and unit come from the catalog as it is now, while quantity, price and
    // total are those stored with the sale. With inner joins a line appears only if its product
    // and unit rows exist, and record_cancellation restores stock from exactly these lines.
    auto st = conn.prepare(
        "SELECT sl.id, sl.sale_id, sl.product_id, p.name AS product_name, p.barcode AS product_barcode, "
        "u.name AS unit_name, sl.quantity, sl.price_per_unit, sl.line_total FROM sale_lines sl "
        "JOIN products p ON p.id = sl.product_id JOIN units u ON u.id = p.unit_id "
        "WHERE sl.sale_id = ? ORDER BY sl.id");
    st.bind(1, sale_id);
    while (st.step()) detail.lines.push_back(SaleDetailLine::from_row(st));
  }
  {
    // Payments in the order they were stored.
    auto st = conn.prepare(
        "SELECT sp.id, sp.sale_id, sp.payment_method_id, pm.name AS payment_method_name, sp.amount, "
        "sp.amount_tendered FROM sale_payments sp JOIN payment_methods pm ON pm.id = sp.payment_method_id "
        "WHERE sp.sale_id = ? ORDER BY sp.rowid");
    st.bind(1, sale_id);
    while (st.step()) detail.payments.push_back(SaleDetailPayment::from_row(st));
  }
  log::debug(kTarget, fmt::format("[sales::queries] get_sale_detail done lines={} payments={}", detail.lines.size(),
                                  detail.payments.size()));
  return detail;
}

std::vector<SaleRecord> list_shift_sales(db::Pool& pool, const std::string& shift_id) {
  log::debug(kTarget, fmt::format("[sales::queries] list_shift_sales shift_id={}", shift_id));
  // The connection is taken from the pool, so this read is not part of a transaction the caller
  // holds on another one. It is declared before the statement and so outlives it, as locals are
  // destroyed in reverse order.
  auto conn = pool.acquire();
  // Sales of the same second come newest first as well.
  auto st = conn->prepare(std::string(kSaleHeader) +
                          "WHERE shift_id = ? AND COALESCE(status, 'completed') = 'completed' "
                          "ORDER BY created_at DESC, rowid DESC");
  st.bind(1, shift_id);
  // Stays empty for an unknown shift as well as for one without completed sales; neither is an
  // error.
  std::vector<SaleRecord> out;
  while (st.step()) out.push_back(SaleRecord::from_row(st));
  return out;
}

// ---- cancelling ----

void insert_sale_cancellation_tx(db::Connection& conn, const std::string& id, const std::string& sale_id,
                                 const std::optional<std::string>& reason) {
  log::debug(kTarget, fmt::format("[sales::queries] insert_sale_cancellation_tx id={} sale_id={} reason={}", id,
                                  sale_id, log::debug_form(reason)));
  // There is no read-back, since the caller already holds both ids it returns. This id is also
  // what the cancellation's stock movements refer to.
  conn.execute("INSERT INTO sale_cancellations (id, sale_id, reason) VALUES (?, ?, ?)", id, sale_id, reason);
}

// Stock is restored by adding an opposite row, leaving the sale's own movement in place: -3 from
// the sale and 3 from here sum to 0. The quantity is therefore passed with its positive sign.
void insert_cancellation_movement_tx(db::Connection& conn, const std::string& id, const std::string& product_id,
                                     const std::string& quantity, const std::string& cost_per_unit,
                                     const std::string& cancellation_id) {
  log::debug(kTarget,
             fmt::format("[sales::queries] insert_cancellation_movement_tx product_id={} pos_qty={} cancellation_id={}",
                         product_id, quantity, cancellation_id));
  inventory::queries::append_movement(conn, id, product_id, quantity, cost_per_unit, "cancellation", cancellation_id);
}

// The new status takes the sale out of list_shift_sales and makes record_cancellation refuse a
// second attempt.
void mark_sale_cancelled_tx(db::Connection& conn, const std::string& sale_id,
                            const std::optional<std::string>& reason) {
  log::debug(kTarget, fmt::format("[sales::queries] mark_sale_cancelled_tx sale_id={}", sale_id));
  // The update matches on id alone and does not look at the present status, so the caller must
  // first have checked it in the same transaction. The time is UTC, and the arguments follow the
  // order of the placeholders, reason before id.
  conn.execute(
      "UPDATE sales SET status = 'cancelled', cancelled_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), "
      "cancellation_reason = ? WHERE id = ?",
      reason, sale_id);
}

}  // namespace varno::sales::queries
