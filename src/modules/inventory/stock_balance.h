// Every product's stock kept in memory in step with the stock journal, so that reading the stock of all
// products (after every sale) costs the movements written since the last read, not the whole journal.
// It is no counter of its own: each total is the exact sum of the product's journal rows, read once.
#pragma once

#include <memory>

#include "core/decimal.h"
#include "db/pool.h"
#include "db/row_tally.h"

namespace varno::inventory {

// catch_up throws AppError (Internal "Invalid decimal in database" / "Stock overflow") or DbError; total
// keeps the stored scale (zero without movements).
class StockBalance : public db::RowTally<Decimal> {
 public:
  // The balance of the pool's file; a new pool (a restored or replaced file) starts a new one.
  static std::shared_ptr<StockBalance> of(db::Pool& pool);

 private:
  StockBalance();
};

}  // namespace varno::inventory
