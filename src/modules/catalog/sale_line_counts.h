// How many sale lines name each product, kept in memory in step with the sale lines (which are only ever
// added: a cancelled or returned sale keeps its lines), so that listing the catalog with its counts costs
// the lines written since the last list, not a pass over every line.
#pragma once

#include <cstdint>
#include <memory>

#include "db/pool.h"
#include "db/row_tally.h"

namespace varno::catalog {

class SaleLineCounts : public db::RowTally<std::int64_t> {
 public:
  // The counts of the pool's file; a new pool (a restored or replaced file) starts new ones.
  static std::shared_ptr<SaleLineCounts> of(db::Pool& pool);

 private:
  SaleLineCounts();
};

}  // namespace varno::catalog
