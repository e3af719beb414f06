// Per-key totals of an append-only table kept in memory in step with the table, so that reading the totals
// of every key costs the rows written since the last read, not the whole table. It is no counter of its own:
// each total is the exact sum of the key's rows, read once. The stock balance and the per-product sale-line
// counts are two of these.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/sqlite.h"

namespace varno::db {

// The table is append-only and its rows get ascending rowids in commit order (writers are serialised and
// SQLite gives a new row the largest rowid plus one), so "every row up to rowid W" is a committed state, and
// the rows above W are exactly what was committed since. A rolled-back write leaves no row to read, and
// another process's rows are read like this one's.
template <class V>
class RowTally {
 public:
  struct Source {
    // "SELECT rowid, <key>, <value columns> FROM <table> WHERE rowid > ?"
    std::string_view rows_above;
    // The whole table in the same columns, for the first build, without parameters: the same statement
    // without its WHERE (SQLite may then read a covering index, far smaller than the table), or one that
    // answers each key's sum of values with its largest rowid, where SQL can sum them exactly.
    std::string_view all_rows;
    // A row's value from its columns at index 2 on; may throw (an unreadable row).
    V (*value)(const Statement& row);
    // The sum of two values; throws when it overflows.
    V (*add)(const V& a, const V& b);
  };

  explicit RowTally(Source source) : source_(source) {}
  RowTally(const RowTally&) = delete;
  RowTally& operator=(const RowTally&) = delete;

  // Brings the totals up to the table as `conn` sees it: the whole table at the first call, after that only
  // the rows written since. Never inside a transaction that has written (its rows may still be rolled back):
  // there it does nothing. While another thread builds the totals it waits for that build. On a throw the
  // totals stay as they were, so every later call fails the same way until the row is gone.
  void catch_up(Connection& conn) { catch_up(conn, true); }

  // catch_up, except that while another thread builds the totals it answers at once (false) instead of
  // waiting: for a caller to whom the totals are only a shortcut.
  bool catch_up_unless_building(Connection& conn) { return catch_up(conn, false); }

  // The key's total after the last catch_up (a default V without rows).
  V total(std::string_view key) const {
    std::lock_guard lk(mu_);
    auto it = totals_.find(key);
    return it == totals_.end() ? V() : it->second;
  }

  // The key's total as the transaction on `conn` sees it, its own rows included, without changing the
  // totals; nullopt while they are not built (the caller sums the key's rows instead).
  std::optional<V> current_in_transaction(Connection& conn, std::string_view key) const {
    std::lock_guard lk(mu_);
    if (!built_ || building_) return std::nullopt;
    auto it = totals_.find(key);
    V sum = it == totals_.end() ? V() : it->second;
    // The rows above the totals: what others committed since the last catch-up and this transaction's own.
    auto st = conn.prepare(source_.rows_above);
    st.bind(1, last_rowid_);
    while (st.step())
      if (st.text_view(1) == key) sum = source_.add(sum, source_.value(st));
    return sum;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Totals = std::unordered_map<std::string, V, Hash, std::equal_to<>>;

  // Past the largest rowid SQLite picks new rowids at random, and the rows above W are no longer the new ones.
  static constexpr std::int64_t kLastOrderedRowid = std::numeric_limits<std::int64_t>::max();

  // Adds the rows above `after` (every row for 0) to `into`; answers the largest rowid read (or `after`).
  std::int64_t read_rows(Connection& conn, std::int64_t after, Totals& into) const {
    // One statement, so one committed state of the table.
    auto st = conn.prepare(after == 0 ? source_.all_rows : source_.rows_above);
    if (after != 0) st.bind(1, after);
    std::int64_t last = after;
    while (st.step()) {
      last = std::max(last, st.int64(0));
      std::string_view key = st.text_view(1);
      auto it = into.find(key);
      if (it == into.end()) it = into.emplace(std::string(key), V()).first;
      it->second = source_.add(it->second, source_.value(st));
    }
    return last;
  }

  bool catch_up(Connection& conn, bool wait_for_build) {
    if (conn.in_write_transaction()) return false;
    std::unique_lock lk(mu_);
    if (building_ && !wait_for_build) return false;
    built_cv_.wait(lk, [&] { return !building_; });
    if (!built_) {
      // The whole table is read without the lock, so that a reader of one key never waits for it.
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
      return true;
    }
    Totals added;
    std::int64_t last = read_rows(conn, last_rowid_, added);
    // Every new total is computed before any is stored, so a failure leaves the totals whole.
    for (auto& [key, sum] : added) {
      auto it = totals_.find(key);
      if (it != totals_.end()) sum = source_.add(it->second, sum);
    }
    for (auto& [key, sum] : added) totals_.insert_or_assign(key, std::move(sum));
    last_rowid_ = last;
    if (last == kLastOrderedRowid) built_ = false;
    return true;
  }

  const Source source_;
  mutable std::mutex mu_;
  std::condition_variable built_cv_;
  bool built_ = false;
  bool building_ = false;
  std::int64_t last_rowid_ = 0;
  Totals totals_;
};

}  // namespace varno::db
