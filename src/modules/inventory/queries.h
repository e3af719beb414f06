// The inventory module's SQL: the stock journal (shared with the sales and returns services), goods
// receipts, write-offs and stock levels. Every query runs on the connection its caller passes and never
// begins a transaction of its own. Failures throw AppError or let db::DbError through.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/decimal.h"
#include "db/sqlite.h"
#include "modules/inventory/records.h"
#include "modules/inventory/stock_balance.h"

namespace varno::inventory::queries {

// A decimal stored as text. Unreadable text logs ERROR "[FIX:stock-decimal] invalid stored decimal" (the
// text itself is not logged) and throws Internal "Invalid decimal in database"; it never yields zero.
Decimal read_stored_decimal(std::string_view text);

// ---- stock journal ----

// The one insert of the stock journal: appends a movement whose quantity and cost are decimal text.
// Every document that moves stock (receipts, write-offs, sales, cancellations, returns) writes through it.
void append_movement(db::Connection& conn, const std::string& id, const std::string& product_id,
                     const std::string& quantity, const std::string& cost_per_unit, const std::string& movement_type,
                     const std::optional<std::string>& document_id);

// Appends one movement (quantity and cost written as decimal text) and reads it back.
StockMovement insert_movement(db::Connection& conn, const std::string& id, const std::string& product_id,
                              const Decimal& quantity, const Decimal& cost_per_unit, const std::string& movement_type,
                              const std::optional<std::string>& document_id);

// Exact sum of stored quantity texts, keeping the largest scale; Internal "Stock overflow" beyond range.
Decimal sum_stock_quantities(const std::vector<std::string>& quantities);

// Sum of the product's movements; zero for no movements and for an unknown id. With a balance that is built,
// the same sum is its total plus the rows written since (inside the caller's transaction, its own included),
// so the cost does not grow with the journal.
Decimal get_current_stock(db::Connection& conn, const std::string& product_id, const StockBalance* balance = nullptr);

// Refuses a missing or inactive product with Validation "Товар недоступен" (after a WARN).
void ensure_product_active(db::Connection& conn, const std::string& product_id);

// The product's stored avg_cost with its stored scale; NotFound "Record not found" for an unknown id.
Decimal get_product_avg_cost(db::Connection& conn, const std::string& product_id);

// ---- goods receipts ----

// Inserts the header (none binds NULL) and reads it back with its supplier's name.
GoodsReceipt create_receipt(db::Connection& conn, const std::string& id, const std::optional<std::string>& supplier_id,
                            const std::optional<std::string>& notes);
GoodsReceiptLine insert_receipt_line(db::Connection& conn, const std::string& id, const std::string& receipt_id,
                                     const std::string& product_id, const Decimal& quantity,
                                     const Decimal& cost_per_unit);
void update_product_avg_cost(db::Connection& conn, const std::string& product_id, const Decimal& avg_cost);
// The receipt and its lines ordered by line id; NotFound "receipt <id>" when there is none.
GoodsReceiptDetail get_receipt_with_lines(db::Connection& conn, const std::string& receipt_id);
// Every receipt, newest first, with its number of lines.
std::vector<ListedReceipt> list_receipts(db::Connection& conn);

// ---- write-offs ----

WriteOff create_writeoff(db::Connection& conn, const std::string& id, const std::optional<std::string>& reason);
WriteOffLineRecord insert_writeoff_line(db::Connection& conn, const std::string& id, const std::string& writeoff_id,
                                        const std::string& product_id, const Decimal& quantity);
// The write-off and its lines ordered by line id; NotFound "writeoff <id>" when there is none.
WriteOffDetail get_writeoff_with_lines(db::Connection& conn, const std::string& writeoff_id);
// Every write-off, newest first.
std::vector<WriteOff> list_writeoffs(db::Connection& conn);

// ---- stock levels ----

// Every active product by name with its stock, the sum of its whole journal (normalised text), read from
// the balance brought up to the journal first; with `include_inactive` the inactive products too, so the
// inventory screen shows their real stock.
std::vector<StockLevel> get_stock_levels(db::Connection& conn, StockBalance& balance, bool include_inactive = false);

}  // namespace varno::inventory::queries
