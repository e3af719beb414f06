// Shift statements: lookups, the insert of a new shift, the close, and the reads behind a shift's totals.
#include "modules/shifts/queries.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"

namespace varno::shifts::queries {

namespace {
// Stores and reads shifts rows, and fetches the money rows and the sale count needed when a shift
// is closed. The shift lookups share one column list and one decoder. The payments and the count
// use the same test for a completed sale, so both cover the same sales. No function here checks
// whether a change is allowed or opens a transaction; the service does both.
constexpr const char* kTarget = "varno_lib::modules::shifts::queries";
// The column order must match the kShift field table in records.cpp, because rows are decoded by
// position. The trailing space separates the table name from the WHERE appended to it.
constexpr const char* kShiftColumns = "SELECT id, user_id, opened_at, closed_at, status FROM shifts ";
}  // namespace

std::optional<Shift> get_active_shift(db::Connection& conn, const std::string& user_id) {
  log::debug(kTarget, fmt::format("[shifts::queries] get_active_shift user_id={}", user_id));
  // There is no ORDER BY, so the result is definite only while a user has at most one open shift,
  // the rule open_shift keeps.
  auto st = conn.prepare(std::string(kShiftColumns) + "WHERE user_id = ? AND status = 'open' LIMIT 1");
  st.bind(1, user_id);
  std::optional<Shift> found;
  if (st.step()) found = Shift::from_row(st);
  log::debug(kTarget, fmt::format("[shifts::queries] get_active_shift user_id={} -> {}", user_id,
                                  found ? found->id : std::string("none")));
  return found;
}

Shift get_shift_by_id(db::Connection& conn, const std::string& shift_id) {
  log::debug(kTarget, fmt::format("[shifts::queries] get_shift_by_id shift_id={}", shift_id));
  auto st = conn.prepare(std::string(kShiftColumns) + "WHERE id = ?");
  st.bind(1, shift_id);
  if (!st.step()) throw AppError::not_found(fmt::format("shift {}", quoted_input(shift_id)));
  return Shift::from_row(st);
}

void create_shift(db::Connection& conn, const std::string& id, const std::string& user_id) {
  log::debug(kTarget, fmt::format("[shifts::queries] create_shift id={} user_id={}", id, user_id));
  // opened_at and status are left for the table to fill, which is why open_shift reads the row
  // back.
  conn.execute("INSERT INTO shifts (id, user_id) VALUES (?, ?)", id, user_id);
}

Shift update_shift_closed(db::Connection& conn, const std::string& shift_id) {
  log::debug(kTarget, fmt::format("[shifts::queries] update_shift_closed shift_id={}", shift_id));
  // The old status is not tested, so close_shift must check it first; running this twice would
  // overwrite closed_at. An unknown id updates nothing and then fails as NotFound in the read
  // below.
  conn.execute("UPDATE shifts SET status = 'closed', closed_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?",
               shift_id);
  return get_shift_by_id(conn, shift_id);
}

std::vector<MoneyRow> get_shift_payments_and_refunds(db::Connection& conn, const std::string& shift_id) {
  // UNION ALL keeps equal rows: two cash payments of 500 must both count, where UNION would fold
  // them into one. Payments belong to the sale's shift but refunds to the return's shift, so
  // refunding a sale from an earlier shift lowers the totals of the shift that made the return. A
  // NULL sale status counts as completed.
  auto st = conn.prepare(
      "SELECT sp.amount, pm.is_cash, 0 AS is_return FROM sale_payments sp "
      "JOIN payment_methods pm ON pm.id = sp.payment_method_id "
      "JOIN sales s ON s.id = sp.sale_id "
      "WHERE s.shift_id = ? AND COALESCE(s.status, 'completed') = 'completed' "
      "UNION ALL "
      "SELECT rp.amount, pm.is_cash, 1 AS is_return FROM return_payments rp "
      "JOIN payment_methods pm ON pm.id = rp.payment_method_id "
      "JOIN returns r ON r.id = rp.return_id "
      "JOIN sales s ON s.id = r.sale_id "
      "WHERE r.shift_id = ? AND COALESCE(s.status, 'completed') = 'completed'");
  // The same id fills both placeholders, one in each half of the union.
  st.bind_all(shift_id, shift_id);
  std::vector<MoneyRow> rows;
  while (st.step()) rows.push_back({st.text(0), st.flag(1), st.flag(2)});
  return rows;
}

std::int64_t count_completed_sales(db::Connection& conn, const std::string& shift_id) {
  auto st =
      conn.prepare("SELECT COUNT(*) FROM sales WHERE shift_id = ? AND COALESCE(status, 'completed') = 'completed'");
  st.bind(1, shift_id);
  // COUNT(*) gives a row even when nothing matches, holding 0, so no row at all is a failure and
  // not a shift without sales.
  if (!st.step()) throw db::DbError::no_row();
  return st.int64(0);
}

}  // namespace varno::shifts::queries
