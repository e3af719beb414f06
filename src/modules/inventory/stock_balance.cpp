// The in-memory stock balance: built from the whole journal once, then moved forward by the rows above the
// last rowid read. Nothing here ever writes to the database.
#include "modules/inventory/stock_balance.h"

#include <limits>

#include "core/app_error.h"
#include "modules/inventory/queries.h"

namespace varno::inventory {

namespace {

// Past the largest rowid SQLite picks new rowids at random, and the rows above W are no longer the new ones.
constexpr std::int64_t kLastOrderedRowid = std::numeric_limits<std::int64_t>::max();

Decimal add_checked(const Decimal& a, const Decimal& b) {
  auto sum = a.checked_add(b);
  if (!sum) throw AppError::internal("Stock overflow");
  return *sum;
}

}  // namespace

std::shared_ptr<StockBalance> StockBalance::of(db::Pool& pool) {
  return pool.attachment<StockBalance>([] { return new StockBalance(); });
}

std::int64_t StockBalance::read_rows(db::Connection& conn, std::int64_t after, Totals& into) {
  // One statement, so one committed state of the journal.
  auto st = conn.prepare("SELECT rowid, product_id, quantity FROM stock_movements WHERE rowid > ?");
  st.bind(1, after);
  std::int64_t last = after;
  while (st.step()) {
    last = std::max(last, st.int64(0));
    std::string_view product_id = st.text_view(1);
    auto it = into.find(product_id);
    if (it == into.end()) it = into.emplace(std::string(product_id), Decimal()).first;
    it->second = add_checked(it->second, queries::read_stored_decimal(st.text_view(2)));
  }
  return last;
}

void StockBalance::catch_up(db::Connection& conn) {
  // Rows of a transaction still open may yet be rolled back: the next reader outside it reads them.
  if (conn.in_write_transaction()) return;
  std::unique_lock lk(mu_);
  built_cv_.wait(lk, [&] { return !building_; });
  if (!built_) {
    // The whole journal is read without the lock, so that a sale's stock check never waits for it.
    building_ = true;
    lk.unlock();
    Totals fresh;
    std::int64_t last = 0;
    try {
      last = read_rows(conn, 0, fresh);
    } catch (...) {
      lk.lock();
      building_ = false;
      built_cv_.notify_all();
      throw;
    }
    lk.lock();
    totals_ = std::move(fresh);
    last_rowid_ = last;
    built_ = last != kLastOrderedRowid;
    building_ = false;
    built_cv_.notify_all();
    return;
  }
  Totals added;
  std::int64_t last = read_rows(conn, last_rowid_, added);
  // Every new total is computed before any is stored, so a failure leaves the balance whole.
  for (auto& [id, sum] : added) {
    auto it = totals_.find(id);
    if (it != totals_.end()) sum = add_checked(it->second, sum);
  }
  for (auto& [id, sum] : added) totals_.insert_or_assign(id, std::move(sum));
  last_rowid_ = last;
  if (last == kLastOrderedRowid) built_ = false;
}

Decimal StockBalance::total(std::string_view product_id) const {
  std::lock_guard lk(mu_);
  auto it = totals_.find(product_id);
  return it == totals_.end() ? Decimal() : it->second;
}

std::optional<Decimal> StockBalance::current_in_transaction(db::Connection& conn, const std::string& product_id) const {
  std::lock_guard lk(mu_);
  if (!built_ || building_) return std::nullopt;
  auto it = totals_.find(product_id);
  Decimal sum = it == totals_.end() ? Decimal() : it->second;
  // The rows above the balance: what others committed since its last catch-up and this transaction's own.
  auto st = conn.prepare("SELECT product_id, quantity FROM stock_movements WHERE rowid > ?");
  st.bind(1, last_rowid_);
  while (st.step())
    if (st.text_view(0) == product_id) sum = add_checked(sum, queries::read_stored_decimal(st.text_view(1)));
  return sum;
}

}  // namespace varno::inventory
