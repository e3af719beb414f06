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

namespace varno::inventory::queries {

// A decimal stored as text. Unreadable text logs ERROR "[FIX:stock-decimal] invalid stored decimal" (the
// text itself is not logged) and throws Internal "Invalid decimal in database"; it never yields zero.
Decimal read_stored_decimal(std::string_view text);

// ---- stock journal ----

// Appends one movement (quantity and cost written as decimal text) and reads it back.
StockMovement insert_movement(db::Connection& conn, const std::string& id, const std::string& product_id,
                              const Decimal& quantity, const Decimal& cost_per_unit,
                              const std::string& movement_type, const std::optional<std::string>& document_id);

// Exact sum of stored quantity texts, keeping the largest scale; Internal "Stock overflow" beyond range.
Decimal sum_stock_quantities(const std::vector<std::string>& quantities);

// Sum of the product's movements; zero for no movements and for an unknown id.
Decimal get_current_stock(db::Connection& conn, const std::string& product_id);

// Refuses a missing or inactive product with Validation "Товар недоступен" (after a WARN).
void ensure_product_active(db::Connection& conn, const std::string& product_id);

// The product's stored avg_cost with its stored scale; NotFound "Record not found" for an unknown id.
Decimal get_product_avg_cost(db::Connection& conn, const std::string& product_id);

}  // namespace varno::inventory::queries
