// The inventory module's SQL and its DEBUG events: stock journal, receipts, write-offs, stock levels.
// Amounts are summed here with exact decimals, never with the database's SUM.
#include "modules/inventory/queries.h"

#include <functional>
#include <unordered_map>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"
#include "db/error.h"

namespace varno::inventory::queries {

namespace {
// Reads and writes the stock journal, the two kinds of stock document and the product figures
// derived from them, on a connection the caller supplies. Nothing here opens or commits a
// transaction, so grouping a document with its lines and movements is up to the caller. Creating a
// record means inserting it and reading it back by id, so the answer shows the stored row.
// Decimals are stored as text and pass through one strict reader on the way to arithmetic, while
// stock totals come from a StockBalance or from adding up the journal.
constexpr std::string_view kTarget = "varno_lib::modules::inventory::queries";
}  // namespace

// Parses text that came from the database, so a failure is an internal error and not a validation
// one. The text is not trimmed first, and neither the log line nor the error repeats it.
Decimal read_stored_decimal(std::string_view text) {
  auto value = Decimal::parse(text);
  if (!value) {
    log::error(kTarget, "[FIX:stock-decimal] invalid stored decimal");
    throw AppError::internal("Invalid decimal in database");
  }
  return *value;
}

// ---- stock journal ----

void append_movement(db::Connection& conn, const std::string& id, const std::string& product_id,
                     const std::string& quantity, const std::string& cost_per_unit, const std::string& movement_type,
                     const std::optional<std::string>& document_id) {
  // created_at is not among the columns given here; insert_movement reads it back from the stored
  // row.
  conn.execute(
      "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      id, product_id, quantity, cost_per_unit, movement_type, document_id);
}

StockMovement insert_movement(db::Connection& conn, const std::string& id, const std::string& product_id,
                              const Decimal& quantity, const Decimal& cost_per_unit, const std::string& movement_type,
                              const std::optional<std::string>& document_id) {
  log::debug(kTarget, fmt::format("[inventory::queries] insert_movement id={} product_id={} qty={} type={}", id,
                                  product_id, quantity.to_string(), movement_type));
  append_movement(conn, id, product_id, quantity.to_string(), cost_per_unit.to_string(), movement_type, document_id);
  // The second statement fetches the row just written, because created_at is not known until it is
  // stored.
  auto st = conn.prepare(
      "SELECT id, product_id, quantity, cost_per_unit, movement_type, document_id, created_at "
      "FROM stock_movements WHERE id = ?");
  st.bind(1, id);
  if (!st.step()) throw db::DbError::no_row();
  return StockMovement{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.opt_text(5), st.text(6)};
}

namespace {
// Adds one stored quantity to a running stock total.
void add_stored_quantity(Decimal& total, std::string_view text) {
  // checked_add answers empty when the sum does not fit, and that becomes an error, so a wrong
  // total is never passed on. The running total changes only after a successful addition.
  auto sum = total.checked_add(read_stored_decimal(text));
  if (!sum) throw AppError::internal("Stock overflow");
  total = *sum;
}
}  // namespace

// Adds the texts one by one: "1.5" and "0.25" give 1.75. An empty list returns the starting
// Decimal, which is how a product without movements gets its stock.
Decimal sum_stock_quantities(const std::vector<std::string>& quantities) {
  Decimal total;
  for (const auto& text : quantities) add_stored_quantity(total, text);
  return total;
}

// Asks the balance first, if the caller passed one. With a null balance, or one that has no answer
// for this product, it falls back to adding up every movement of the product.
Decimal get_current_stock(db::Connection& conn, const std::string& product_id, const StockBalance* balance) {
  log::debug(kTarget, fmt::format("[inventory::queries] get_current_stock product_id={}", product_id));
  std::optional<Decimal> kept;
  if (balance) kept = balance->current_in_transaction(conn, product_id);
  Decimal total;
  if (kept) {
    total = *kept;
  } else {
    // The texts are collected first and the inner block closes the statement, so parsing and
    // adding run with no read left open on the connection.
    std::vector<std::string> quantities;
    {
      auto st = conn.prepare("SELECT quantity FROM stock_movements WHERE product_id = ?");
      st.bind(1, product_id);
      while (st.step()) quantities.push_back(st.text(0));
    }
    total = sum_stock_quantities(quantities);
  }
  log::debug(kTarget,
             fmt::format("[inventory::queries] get_current_stock product_id={} -> {}", product_id, total.to_string()));
  return total;
}

// Throws unless the product exists and is active. EXISTS gives one row holding 0 or 1, so an
// unknown id and an inactive product end in the same refusal.
void ensure_product_active(db::Connection& conn, const std::string& product_id) {
  auto st = conn.prepare("SELECT EXISTS(SELECT 1 FROM products WHERE id = ? AND is_active = 1)");
  st.bind(1, product_id);
  bool active = st.step() && st.flag(0);
  if (active) return;
  log::warn(kTarget, "[FIX:document-validation] product unavailable", {{"product_id", product_id}});
  throw AppError::validation("Товар недоступен");
}

Decimal get_product_avg_cost(db::Connection& conn, const std::string& product_id) {
  log::debug(kTarget, fmt::format("[inventory::queries] get_product_avg_cost product_id={}", product_id));
  std::string text;
  {
    // The block ends the statement before the text is parsed. An unknown product is a no-row error
    // here, while an unreadable cost is the internal error of read_stored_decimal.
    auto st = conn.prepare("SELECT avg_cost FROM products WHERE id = ?");
    st.bind(1, product_id);
    if (!st.step()) throw db::DbError::no_row();
    text = st.text(0);
  }
  Decimal cost = read_stored_decimal(text);
  log::debug(kTarget, fmt::format("[inventory::queries] get_product_avg_cost product_id={} -> {}", product_id,
                                  cost.to_string()));
  return cost;
}

namespace {

// The receipt header as the list and the detail read it: its columns, then its tables; the detail appends
// its WHERE, the list a column of its own between the two.
constexpr std::string_view kReceiptHeaderColumns =
    "SELECT r.id, r.supplier_id, s.name AS supplier_name, r.notes, r.created_at";
// The LEFT JOIN keeps receipts that have no supplier; their supplier_name is then NULL. An inner
// join would drop them from the list and make their detail look missing.
constexpr std::string_view kReceiptHeaderTables = "FROM receipts r LEFT JOIN suppliers s ON s.id = r.supplier_id";
// Built once at start-up from two constexpr pieces, so it does not depend on the order in which
// other globals are initialised.
const std::string kReceiptHeaderSelect = fmt::format("{} {}", kReceiptHeaderColumns, kReceiptHeaderTables);
// The inner join supplies the product's name. There is no is_active test, so lines of products
// that were later switched off still appear.
constexpr std::string_view kReceiptLineSelect =
    "SELECT rl.id, rl.receipt_id, rl.product_id, p.name AS product_name, rl.quantity, rl.cost_per_unit "
    "FROM receipt_lines rl JOIN products p ON p.id = rl.product_id";
// Same shape as the receipt lines but without a cost, since writeoff_lines is written with a
// quantity alone.
constexpr std::string_view kWriteoffLineSelect =
    "SELECT wl.id, wl.writeoff_id, wl.product_id, p.name AS product_name, wl.quantity "
    "FROM writeoff_lines wl JOIN products p ON p.id = wl.product_id";

// Puts the single space between the parts, so neither the shared SELECT nor the WHERE has to carry
// one.
std::string sql(std::string_view head, std::string_view tail) { return fmt::format("{} {}", head, tail); }

// Runs a one-row read; no row is the SQL layer's no-row error (NotFound "Record not found").
template <class Row>
auto one_row(db::Connection& conn, const std::string& query, const std::string& id, Row row) {
  // The query must have exactly one placeholder, for the id. Rows after the first are not looked
  // at, so callers filter on a single record's id.
  auto st = conn.prepare(query);
  st.bind(1, id);
  if (!st.step()) throw db::DbError::no_row();
  return row(st);
}

// Collects each row through the given converter, whose return type sets the vector's element type.
// Without an id nothing is bound, so such a query must have no placeholder; no rows gives an empty
// vector, not an error.
template <class Row>
auto all_rows(db::Connection& conn, const std::string& query, const std::optional<std::string>& id, Row row) {
  auto st = conn.prepare(query);
  if (id) st.bind(1, *id);
  std::vector<decltype(row(st))> out;
  while (st.step()) out.push_back(row(st));
  return out;
}

}  // namespace

// ---- goods receipts ----

GoodsReceipt create_receipt(db::Connection& conn, const std::string& id, const std::optional<std::string>& supplier_id,
                            const std::optional<std::string>& notes) {
  log::debug(kTarget,
             fmt::format("[inventory::queries] create_receipt id={} supplier_id={}", id, log::debug_form(supplier_id)));
  conn.execute("INSERT INTO receipts (id, supplier_id, notes) VALUES (?, ?, ?)", id, supplier_id, notes);
  // Read back through the header SELECT, because supplier_name comes from the join and created_at
  // was not part of the insert.
  return one_row(conn, sql(kReceiptHeaderSelect, "WHERE r.id = ?"), id, &GoodsReceipt::from_row);
}

GoodsReceiptLine insert_receipt_line(db::Connection& conn, const std::string& id, const std::string& receipt_id,
                                     const std::string& product_id, const Decimal& quantity,
                                     const Decimal& cost_per_unit) {
  log::debug(kTarget, fmt::format("[inventory::queries] insert_receipt_line id={} receipt_id={} product_id={}", id,
                                  receipt_id, product_id));
  conn.execute("INSERT INTO receipt_lines (id, receipt_id, product_id, quantity, cost_per_unit) VALUES (?, ?, ?, ?, ?)",
               id, receipt_id, product_id, quantity.to_string(), cost_per_unit.to_string());
  // The read-back joins products, so the returned line carries the product's name, which the
  // insert does not store.
  return one_row(conn, sql(kReceiptLineSelect, "WHERE rl.id = ?"), id, &GoodsReceiptLine::from_row);
}

void update_product_avg_cost(db::Connection& conn, const std::string& product_id, const Decimal& avg_cost) {
  log::debug(kTarget, fmt::format("[inventory::queries] update_product_avg_cost product_id={} new_avg_cost={}",
                                  product_id, avg_cost.to_string()));
  // Overwrites the stored average with the value given; working it out is the caller's part. An id
  // that matches no product changes no row, and that is not checked here.
  conn.execute("UPDATE products SET avg_cost = ? WHERE id = ?", avg_cost.to_string(), product_id);
}

GoodsReceiptDetail get_receipt_with_lines(db::Connection& conn, const std::string& receipt_id) {
  log::debug(kTarget, fmt::format("[inventory::queries] get_receipt_with_lines receipt_id={}", receipt_id));
  // Read with all_rows and not one_row, so that a missing receipt can be reported with its id in
  // place of the general no-row error.
  auto headers = all_rows(conn, sql(kReceiptHeaderSelect, "WHERE r.id = ?"), receipt_id, &GoodsReceipt::from_row);
  if (headers.empty()) throw AppError::not_found(fmt::format("receipt {}", quoted_input(receipt_id)));
  // The header is moved out of the vector, which is not used again. Sorting by line id gives the
  // lines the same order on each read.
  GoodsReceiptDetail detail{std::move(headers.front()),
                            all_rows(conn, sql(kReceiptLineSelect, "WHERE rl.receipt_id = ? ORDER BY rl.id"),
                                     receipt_id, &GoodsReceiptLine::from_row)};
  log::debug(kTarget, fmt::format("[inventory::queries] get_receipt_with_lines -> {} lines", detail.lines.size()));
  return detail;
}

// Lists the receipts newest first, each with its number of lines. The count sits after the shared
// header columns, which keep their positions, and a receipt without lines is still listed with 0.
std::vector<ListedReceipt> list_receipts(db::Connection& conn) {
  log::debug(kTarget, "[inventory::queries] list_receipts");
  // Each count is read from the lines' receipt index alone, one search per receipt.
  auto rows = all_rows(conn,
                       fmt::format("{}, (SELECT COUNT(*) FROM receipt_lines rl WHERE rl.receipt_id = r.id) AS "
                                   "lines_count {} ORDER BY r.created_at DESC",
                                   kReceiptHeaderColumns, kReceiptHeaderTables),
                       std::nullopt, &ListedReceipt::from_row);
  log::debug(kTarget, fmt::format("[inventory::queries] list_receipts -> {} rows", rows.size()));
  return rows;
}

// ---- write-offs ----

WriteOff create_writeoff(db::Connection& conn, const std::string& id, const std::optional<std::string>& reason) {
  log::debug(kTarget, fmt::format("[inventory::queries] create_writeoff id={}", id));
  // The reason is optional and goes in as given; the log line above leaves it out.
  conn.execute("INSERT INTO writeoffs (id, reason) VALUES (?, ?)", id, reason);
  return one_row(conn, "SELECT id, reason, created_at FROM writeoffs WHERE id = ?", id, &WriteOff::from_row);
}

WriteOffLineRecord insert_writeoff_line(db::Connection& conn, const std::string& id, const std::string& writeoff_id,
                                        const std::string& product_id, const Decimal& quantity) {
  log::debug(kTarget, fmt::format("[inventory::queries] insert_writeoff_line id={} writeoff_id={} product_id={}", id,
                                  writeoff_id, product_id));
  conn.execute("INSERT INTO writeoff_lines (id, writeoff_id, product_id, quantity) VALUES (?, ?, ?, ?)", id,
               writeoff_id, product_id, quantity.to_string());
  // As with receipt lines, the stored row is read back to pick up the product's name.
  return one_row(conn, sql(kWriteoffLineSelect, "WHERE wl.id = ?"), id, &WriteOffLineRecord::from_row);
}

WriteOffDetail get_writeoff_with_lines(db::Connection& conn, const std::string& writeoff_id) {
  log::debug(kTarget, fmt::format("[inventory::queries] get_writeoff_with_lines writeoff_id={}", writeoff_id));
  auto headers =
      all_rows(conn, "SELECT id, reason, created_at FROM writeoffs WHERE id = ?", writeoff_id, &WriteOff::from_row);
  // An empty header list means the id is unknown. The check has to come before front() below,
  // which is undefined on an empty vector.
  if (headers.empty()) throw AppError::not_found(fmt::format("writeoff {}", quoted_input(writeoff_id)));
  WriteOffDetail detail{std::move(headers.front()),
                        all_rows(conn, sql(kWriteoffLineSelect, "WHERE wl.writeoff_id = ? ORDER BY wl.id"), writeoff_id,
                                 &WriteOffLineRecord::from_row)};
  log::debug(kTarget, fmt::format("[inventory::queries] get_writeoff_with_lines -> {} lines", detail.lines.size()));
  return detail;
}

// Headers alone, newest first; the lines are read by get_writeoff_with_lines.
std::vector<WriteOff> list_writeoffs(db::Connection& conn) {
  log::debug(kTarget, "[inventory::queries] list_writeoffs");
  auto rows = all_rows(conn, "SELECT id, reason, created_at FROM writeoffs ORDER BY created_at DESC", std::nullopt,
                       &WriteOff::from_row);
  log::debug(kTarget, fmt::format("[inventory::queries] list_writeoffs -> {} rows", rows.size()));
  return rows;
}

// ---- stock levels ----

std::vector<StockLevel> get_stock_levels(db::Connection& conn, StockBalance& balance, bool include_inactive) {
  log::debug(kTarget, "[inventory::queries] get_stock_levels");
  // The '0' fills the current_stock column, so StockLevel::from_row finds a value there; the loop
  // below replaces it. The inner join on units leaves out a product whose unit row is missing.
  const std::string query = std::string(
                                "SELECT p.id AS product_id, p.name AS product_name, p.barcode, u.name AS unit_name, "
                                "'0' AS current_stock, p.avg_cost FROM products p JOIN units u ON u.id = p.unit_id ") +
                            (include_inactive ? "ORDER BY p.name" : "WHERE p.is_active = 1 ORDER BY p.name");
  auto levels = all_rows(conn, query, std::nullopt, &StockLevel::from_row);
  // Every movement counts, inactive products' included, so a bad row anywhere fails the whole list.
  balance.catch_up(conn);
  // Totals are looked up only after catch_up has run, so they include the movements it took in.
  // They are normalised for display here, whereas get_current_stock returns its total without that
  // step.
  for (auto& level : levels) level.current_stock = balance.total(level.product_id).normalize().to_string();
  log::debug(kTarget, fmt::format("[FIX:stock-decimal] get_stock_levels -> {} rows", levels.size()));
  return levels;
}

}  // namespace varno::inventory::queries
