// Every product's stock kept in memory in step with the stock journal, so that reading the stock of all
// products (after every sale) costs the movements written since the last read, not the whole journal.
// It is no counter of its own: each total is the exact sum of the product's journal rows, read once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/decimal.h"
#include "db/pool.h"

namespace varno::inventory {

// The journal is append-only and its rows get ascending rowids in commit order (writers are serialised and
// SQLite gives a new row the largest rowid plus one), so "every row up to rowid W" is a committed state, and
// the rows above W are exactly what was committed since. A rolled-back document leaves no row to read.
class StockBalance {
 public:
  // The balance of the pool's file; a new pool (a restored or replaced file) starts a new one.
  static std::shared_ptr<StockBalance> of(db::Pool& pool);

  // Brings the balance up to the journal as `conn` sees it: the whole journal at the first call, after that
  // only the rows written since. Never inside a transaction that has written (its rows may still be rolled
  // back). Throws AppError (Internal "Invalid decimal in database" / "Stock overflow"), DbError; on a throw
  // the balance stays as it was, so every later call fails the same way until the row is gone.
  void catch_up(db::Connection& conn);

  // The product's total (its stored scale kept; zero without movements) after the last catch_up.
  Decimal total(std::string_view product_id) const;

  // The product's stock as the transaction on `conn` sees it, its own movements included, without changing
  // the balance; nullopt while the balance is not built (the caller sums the journal instead).
  std::optional<Decimal> current_in_transaction(db::Connection& conn, const std::string& product_id) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Totals = std::unordered_map<std::string, Decimal, Hash, std::equal_to<>>;

  // Adds the rows above `after` to `into`; answers the largest rowid read (or `after`).
  static std::int64_t read_rows(db::Connection& conn, std::int64_t after, Totals& into);

  mutable std::mutex mu_;
  std::condition_variable built_cv_;
  bool built_ = false;
  bool building_ = false;
  std::int64_t last_rowid_ = 0;
  Totals totals_;
};

}  // namespace varno::inventory
