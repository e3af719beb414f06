// The sales service: recording a sale and cancelling one, each as one "BEGIN IMMEDIATE" transaction that
// commits whole or leaves nothing, and the reads of recorded sales. Throws AppError (and db::DbError from the SQL layer
// before the first check, which the caller converts).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/pool.h"
#include "modules/sales/records.h"

namespace varno::sales::service {

// Checks the cart and records the sale with its lines, one 'sale' stock movement per line and its
// payments. The stored stock policy decides whether stock may go below zero. Runs in the
// "[FIX:sale-atomic]" span; a failure is logged there once as an ERROR.
CreateSaleResult create_sale(db::Pool& pool, const std::string& shift_id, const std::vector<CreateSaleLine>& lines,
                             const std::vector<CreateSalePayment>& payments);

// Marks a completed sale of an open shift cancelled, records the cancellation and puts every line's
// quantity back into stock. Runs in the "[FIX:cancellation-atomic]" span, logging a failure as create_sale.
CancelSaleResult cancel_sale(db::Pool& pool, const std::string& sale_id, const std::optional<std::string>& reason);

// The sale with its lines and payments; NotFound "sale {id}".
SaleDetail get_sale_detail(db::Pool& pool, const std::string& sale_id);
// The shift's completed sales, newest first.
std::vector<SaleRecord> list_shift_sales(db::Pool& pool, const std::string& shift_id);

}  // namespace varno::sales::service
