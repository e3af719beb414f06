// The checks a cart passes before it is recorded: the line checks that need no data (run before the
// transaction) and the checks of shift, prices, products, stock and payments (run inside it). Internal to
// the sales service; each failure throws the AppError the front end shows.
#pragma once

#include <string>
#include <vector>

#include "core/decimal.h"
#include "db/sqlite.h"
#include "modules/inventory/stock_balance.h"
#include "modules/sales/records.h"

namespace varno::sales::checks {

struct ValidLine {
  std::string product_id;
  Decimal quantity;
  Decimal price;
  Decimal line_total;  // quantity × price, 2 places half away from zero, trailing zeros stripped
};

struct ValidPayment {
  std::string payment_method_id;
  Decimal amount;
  Decimal tendered;
};

struct ValidCart {
  std::vector<ValidLine> lines;
  Decimal total;  // sum of the line totals, trailing zeros stripped
};

// Lines present and well formed; the line totals and the sale total.
ValidCart check_lines(const std::vector<CreateSaleLine>& lines);

// Shift open, catalog prices unchanged, products active, stock (unless allowed to go negative; read through
// the pool's balance) and the payments against the total; on the caller's open transaction.
std::vector<ValidPayment> check_in_transaction(db::Connection& conn, const std::string& shift_id, const ValidCart& cart,
                                               const std::vector<CreateSalePayment>& payments,
                                               bool allow_negative_stock, const inventory::StockBalance& balance);

}  // namespace varno::sales::checks
