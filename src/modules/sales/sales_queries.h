// The SQL of sales: the small checks shared with cancellations and returns, the statements that record a
// sale and a cancellation, and the reads of a sale's detail and a shift's sales. Each runs on the
// connection it is given (inside the caller's transaction, if any). Database failures propagate as
// db::DbError; the rule failures named below are AppError.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/decimal.h"
#include "db/pool.h"
#include "modules/sales/records.h"

namespace varno::sales::queries {

// ---- checks shared with cancellations and returns ----

// Validation "Смена закрыта или не найдена" (after a WARN) unless the shift exists and is open.
void ensure_shift_open(db::Connection& conn, const std::string& shift_id);
// The active method's cash flag; Validation "Способ оплаты недоступен" (after a WARN) otherwise.
bool ensure_payment_method_active(db::Connection& conn, const std::string& payment_method_id);
// The product's name whatever its active flag, or none when no row has the id.
std::optional<std::string> get_product_name(db::Connection& conn, const std::string& product_id);
// The active product's catalog price; Validation "Товар недоступен" for a missing or inactive one.
Decimal get_active_product_price(db::Connection& conn, const std::string& product_id);
// The product's average cost with its stored scale; NotFound "product {id}" when no row has the id.
Decimal get_product_avg_cost(db::Connection& conn, const std::string& product_id);

// ---- recording a sale ----

SaleRecord insert_sale_tx(db::Connection& conn, const std::string& id, const std::string& shift_id,
                          const std::string& total);
SaleLine insert_sale_line_tx(db::Connection& conn, const std::string& id, const std::string& sale_id,
                             const std::string& product_id, const std::string& quantity,
                             const std::string& price_per_unit, const std::string& line_total);
void insert_sale_movement_tx(db::Connection& conn, const std::string& id, const std::string& product_id,
                             const std::string& negated_quantity, const std::string& cost_per_unit,
                             const std::string& sale_id);
SalePayment insert_sale_payment_tx(db::Connection& conn, const std::string& id, const std::string& sale_id,
                                   const std::string& payment_method_id, const std::string& amount,
                                   const std::string& amount_tendered);

// ---- reading sales ----

// The sale with its lines (by line id) and payments (in the order stored); NotFound "sale {id}".
SaleDetail get_sale_detail(db::Connection& conn, const std::string& sale_id);
// The shift's completed sales, newest first.
std::vector<SaleRecord> list_shift_sales(db::Pool& pool, const std::string& shift_id);

// ---- cancelling a sale ----

void insert_sale_cancellation_tx(db::Connection& conn, const std::string& id, const std::string& sale_id,
                                 const std::optional<std::string>& reason);
void insert_cancellation_movement_tx(db::Connection& conn, const std::string& id, const std::string& product_id,
                                     const std::string& quantity, const std::string& cost_per_unit,
                                     const std::string& cancellation_id);
void mark_sale_cancelled_tx(db::Connection& conn, const std::string& sale_id, const std::optional<std::string>& reason);

}  // namespace varno::sales::queries
