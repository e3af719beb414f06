// The per-product sale-line counts. Nothing here ever writes to the database.
#include "modules/catalog/sale_line_counts.h"

namespace varno::catalog {

namespace {
std::int64_t count_of(const db::Statement& row) { return row.int64(2); }
std::int64_t add(const std::int64_t& a, const std::int64_t& b) { return a + b; }
}  // namespace

// The first build counts through the index on sale_lines (product_id), which holds each line's rowid too.
SaleLineCounts::SaleLineCounts()
    : RowTally({"SELECT rowid, product_id, 1 FROM sale_lines WHERE rowid > ?",
                "SELECT MAX(rowid), product_id, COUNT(*) FROM sale_lines GROUP BY product_id", count_of, add}) {}

std::shared_ptr<SaleLineCounts> SaleLineCounts::of(db::Pool& pool) {
  return pool.attachment<SaleLineCounts>([] { return new SaleLineCounts(); });
}

}  // namespace varno::catalog
