// Shift service: the open-shift rule, the close and the net totals, each write inside one
// "BEGIN IMMEDIATE" transaction so that concurrent writers are serialised by the database.
#include "modules/shifts/service.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/ulid.h"
#include "modules/shifts/queries.h"

namespace varno::shifts::service {

namespace {
// Opens and closes shifts and works out what a shift took in. Both writes follow one path: borrow
// a connection, start an immediate transaction, check the current state, write, read back and
// commit. Closing also computes the totals before it commits, through calculate_shift_totals,
// which opens no transaction and so sees the caller's uncommitted changes.
constexpr const char* kTarget = "varno_lib::modules::shifts::service";
}  // namespace

Shift open_shift(db::Pool& pool, const std::string& user_id) {
  log::info(kTarget, fmt::format("[FIX:shift-open] Opening shift user_id={}", user_id));
  auto conn = pool.acquire();
  // The write lock is taken before the check, so two openings for one user cannot both find no
  // open shift and then both insert.
  db::Transaction tx(conn, db::Transaction::Mode::Immediate);
  if (auto open = queries::get_active_shift(*conn, user_id)) {
    log::warn(kTarget, fmt::format("[FIX:shift-open] Shift already open id={} user_id={}", open->id, user_id));
    throw AppError::validation("Смена уже открыта");
  }
  std::string id = new_ulid();
  queries::create_shift(*conn, id, user_id);
  Shift shift = queries::get_shift_by_id(*conn, id);
  tx.commit();
  log::info(kTarget, fmt::format("[FIX:shift-open] Committed new shift id={}", shift.id));
  return shift;
}

std::optional<Shift> get_current_shift(db::Pool& pool, const std::string& user_id) {
  log::debug(kTarget, fmt::format("[shifts::service] get_current_shift user_id={}", user_id));
  auto conn = pool.acquire();
  return queries::get_active_shift(*conn, user_id);
}

ShiftCloseSummary close_shift(db::Pool& pool, const std::string& shift_id) {
  log::info(kTarget, fmt::format("[shifts::service] close_shift shift_id={}", shift_id));
  auto conn = pool.acquire();
  db::Transaction tx(conn, db::Transaction::Mode::Immediate);
  // An unknown id leaves here as NotFound, before anything is written.
  Shift current = queries::get_shift_by_id(*conn, shift_id);
  if (current.status == "closed") {
    log::warn(kTarget, fmt::format("[shifts::service] close_shift: already closed id={}", shift_id));
    throw AppError::validation("Смена уже закрыта");
  }
  // The close and the totals share the transaction: if an amount does not parse or a sum
  // overflows, the throw skips the commit and the close does not take effect.
  Shift closed = queries::update_shift_closed(*conn, shift_id);
  ShiftTotals totals = calculate_shift_totals(*conn, shift_id);
  tx.commit();
  log::info(kTarget,
            fmt::format("[FIX:shift-close] Committed close and summary id={} sales={}", shift_id, totals.sales_count));
  // The moves come last because the log line above still reads totals.
  return {std::move(closed), std::move(totals)};
}

// Takes the optional that checked_add returns, so the running sums and the grand total report an
// overflow the same way.
Decimal shift_totals_overflow(std::optional<Decimal> sum) {
  if (sum) return *sum;
  log::warn(kTarget, "[FIX:shift-totals] Decimal arithmetic exceeded supported range");
  throw AppError::validation("errors.amount_too_large");
}

ShiftTotals calculate_shift_totals(db::Connection& conn, const std::string& shift_id) {
  log::debug(kTarget, "[FIX:shift-totals] Reading payments and refunds", {{"shift_id", shift_id}});
  Decimal cash;
  Decimal noncash;
  // With cash payments of 1000 and 500, a non-cash payment of 700 and a cash refund of 200, cash
  // ends at 1300, noncash at 700 and grand at 2000. A shift holding only that refund ends at -200
  // cash.
  for (const auto& row : queries::get_shift_payments_and_refunds(conn, shift_id)) {
    std::string why;
    auto amount = Decimal::parse(row.amount, why);
    // An amount that does not parse stops the whole calculation; skipping it would give a total
    // that is wrong but looks normal.
    if (!amount) {
      log::error(kTarget, "[FIX:shift-totals] Invalid stored payment", {{"shift_id", shift_id}, {"error", why}});
      throw AppError::database("Invalid stored payment amount");
    }
    Decimal value = row.is_return ? amount->negated() : *amount;
    // A reference, so the assignment below updates cash or noncash itself.
    Decimal& sum = row.is_cash ? cash : noncash;
    sum = shift_totals_overflow(sum.checked_add(value));
  }
  // Counts sales, not payments: a sale split between two methods adds one, and a return takes
  // nothing off.
  std::int64_t count = queries::count_completed_sales(conn, shift_id);
  log::debug(
      kTarget, "[FIX:shift-totals] Calculated net totals",
      {{"shift_id", shift_id}, {"cash", cash.to_string()}, {"noncash", noncash.to_string()}, {"sales_count", count}});
  // The two parts can each fit while their sum does not, so this addition needs its own check.
  Decimal grand = shift_totals_overflow(cash.checked_add(noncash));
  return {cash.to_string(), noncash.to_string(), grand.to_string(), count};
}

}  // namespace varno::shifts::service
