// The in-memory stock balance: the journal's quantities summed per product with exact decimals. Nothing
// here ever writes to the database.
#include "modules/inventory/stock_balance.h"

#include "core/app_error.h"
#include "modules/inventory/queries.h"

namespace varno::inventory {

namespace {

Decimal quantity_of(const db::Statement& row) { return queries::read_stored_decimal(row.text_view(2)); }

Decimal add_checked(const Decimal& a, const Decimal& b) {
  auto sum = a.checked_add(b);
  if (!sum) throw AppError::internal("Stock overflow");
  return *sum;
}

}  // namespace

StockBalance::StockBalance()
    : RowTally({"SELECT rowid, product_id, quantity FROM stock_movements WHERE rowid > ?",
                "SELECT rowid, product_id, quantity FROM stock_movements", quantity_of, add_checked}) {}

std::shared_ptr<StockBalance> StockBalance::of(db::Pool& pool) {
  return pool.attachment<StockBalance>([] { return new StockBalance(); });
}

}  // namespace varno::inventory
