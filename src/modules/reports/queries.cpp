// Report SQL. All values are bound; nothing from outside is spliced into a statement. The sums are dec_sum's,
// or the same exact sums formed here where a hash of the keys is cheaper than the sort of a GROUP BY; either
// way they are kept apart for sales and returns (is_return), so every sum adds terms of one sign.
#include "modules/reports/queries.h"

#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/time.h"
#include "db/time_functions.h"

namespace varno::reports::queries {

namespace {

// Each statement sums the period's counted sales and, apart, the returns of counted sales taken in the period
// (on the return's own day and in its own shift), each side grouped on its own before anything is joined to the
// groups. ?1 and ?2 are the period's bounds, ?3 the cashier id or NULL. The join order is fixed (CROSS JOIN keeps
// the left table outside), since without statistics the planner would as soon start from the shifts, or read the
// returns through their shift index to spare a sort: the rows of the period come first, then what they name. The
// returns are read whole (they have no index on their times, and they are few beside the sales). The joins that
// decide which rows count (a row whose shift, or that shift's user, is missing counts nowhere) stay on the rows.
#define VARNO_PERIOD_SALES "s.created_at >= ?1 AND s.created_at < ?2 AND COALESCE(s.status, 'completed') = 'completed'"
#define VARNO_PERIOD_RETURNS \
  "r.created_at >= ?1 AND r.created_at < ?2 AND COALESCE(s.status, 'completed') = 'completed'"
#define VARNO_CASHIER "(?3 IS NULL OR sh.user_id = ?3)"

constexpr const char* kShiftEvents = R"(WITH grouped AS (
    SELECT s.shift_id AS shift_id, 0 AS is_return, dec_sum(s.total) AS total, COUNT(*) AS events
    FROM sales s
    WHERE )" VARNO_PERIOD_SALES R"(
    GROUP BY s.shift_id
    UNION ALL
    SELECT r.shift_id, 1, dec_sum(r.total), COUNT(*)
    FROM returns r NOT INDEXED CROSS JOIN sales s ON s.id = r.sale_id
    WHERE )" VARNO_PERIOD_RETURNS R"(
    GROUP BY r.shift_id
)
SELECT sh.id AS shift_id, u.id AS cashier_id, u.name AS cashier_name, sh.opened_at, sh.closed_at, sh.status,
       g.is_return, g.total, g.events
FROM grouped g
JOIN shifts sh ON sh.id = g.shift_id
JOIN users u ON u.id = sh.user_id
WHERE )" VARNO_CASHIER;

// The key of a stored time: its local date (?5 is the zone), cut to ?4 characters. A text that is not one of
// the stored forms keeps the date SQLite reads in it.
#define VARNO_LOCAL_DATE(t) "substr(COALESCE(local_date(" t ".created_at, ?5), date(" t ".created_at)), 1, ?4)"

// ?4 is the length of the period key: 10 for days, 7 for months. A sale counts when its shift is one of those whose
// user exists (and is the cashier asked for): the shifts are looked up once, not once a sale, and "+" keeps the
// sales read as a stretch of their times rather than through their shifts.
constexpr const char* kPeriodEvents = R"(SELECT )" VARNO_LOCAL_DATE("s") R"( AS period, 0 AS is_return,
       dec_sum(s.total) AS total
FROM sales s
WHERE )" VARNO_PERIOD_SALES R"(
  AND +s.shift_id IN (SELECT sh.id FROM shifts sh JOIN users u ON u.id = sh.user_id WHERE )" VARNO_CASHIER R"()
GROUP BY period
UNION ALL
SELECT )" VARNO_LOCAL_DATE("r") R"( AS period, 1, dec_sum(r.total)
FROM returns r NOT INDEXED CROSS JOIN sales s ON s.id = r.sale_id
CROSS JOIN shifts sh ON sh.id = r.shift_id
CROSS JOIN users u ON u.id = sh.user_id
WHERE )" VARNO_PERIOD_RETURNS " AND " VARNO_CASHIER R"(
GROUP BY period
ORDER BY period, is_return)";

// The payments and lines of a sale are reached through the index that holds every column the reports read of
// them by sale (the tables' rows are never read), in one of two orders that give the same rows. For a period of
// up to half a year, the period's sales (a stretch of the index on their times) sorted by id first, so that the
// probes go forward through that index: ids follow the order of writing, times need not (a generated or restored
// file holds them at random), and probes in time order would read a page for nearly every sale. For a longer
// one, all sales in the order they were written, each to its payments or lines: on a million sales the sorted
// side wins for a quarter, and reading every sale is as fast or faster from a year on. The order is for speed
// only; the sums do not depend on it.
constexpr std::int64_t kLongPeriodDays = 183;

// The period's counted sales, sorted by id (see above).
#define VARNO_SALES_BY_ID                                                      \
  "(SELECT id, shift_id, created_at, status FROM sales WHERE created_at >= ?1" \
  " AND created_at < ?2 AND COALESCE(status, 'completed') = 'completed' ORDER BY id) s"

// The revenue report's payments and lines, with their returns' payments and lines, in one statement: the
// period's counted sales (and its returns) are found once, kept in id order, and each kept row is read for its
// payments and for its lines. One row per payment or line; they are summed per method and per product here,
// where a hash of the keys costs less than the sort a GROUP BY makes (a million lines over a shop's whole
// life). Around the FROM of the sales' side (see above); a short period's side is ordered again where it is
// kept, which the planner would otherwise not keep.
constexpr const char* kSalePartsHead = R"(WITH ps AS MATERIALIZED (
    SELECT s.id AS id
    FROM )";
constexpr const char* kSalePartsMiddle = R"(
    CROSS JOIN shifts sh ON sh.id = s.shift_id
    WHERE )" VARNO_PERIOD_SALES " AND " VARNO_CASHIER;
constexpr const char* kSalePartsTail = R"(
), rs AS MATERIALIZED (
    SELECT r.id AS id
    FROM returns r NOT INDEXED CROSS JOIN sales s ON s.id = r.sale_id
    CROSS JOIN shifts sh ON sh.id = r.shift_id
    WHERE )" VARNO_PERIOD_RETURNS " AND " VARNO_CASHIER R"(
)
SELECT 0 AS kind, sp.payment_method_id AS key, 0 AS is_return, sp.amount AS a, NULL AS b
FROM ps CROSS JOIN sale_payments sp ON sp.sale_id = ps.id
UNION ALL
SELECT 0, rp.payment_method_id, 1, rp.amount, NULL
FROM rs CROSS JOIN return_payments rp ON rp.return_id = rs.id
UNION ALL
SELECT 1, sl.product_id, 0, sl.quantity, sl.line_total
FROM ps CROSS JOIN sale_lines sl ON sl.sale_id = ps.id
UNION ALL
SELECT 1, rl.product_id, 1, rl.quantity, rl.line_total
FROM rs CROSS JOIN return_lines rl ON rl.return_id = rs.id)";

// The names of the methods and of the products (with their units) whose ids ?1 holds as a JSON array: a
// method or product that is missing, or a product whose unit is, has no row and its sums count nowhere.
constexpr const char* kMethodNames = R"(SELECT pm.id, pm.name
FROM json_each(?1) k CROSS JOIN payment_methods pm ON pm.id = k.value)";
constexpr const char* kProductNames = R"(SELECT p.id, p.name, p.barcode, u.name
FROM json_each(?1) k CROSS JOIN products p ON p.id = k.value CROSS JOIN units u ON u.id = p.unit_id)";

// The period's sold lines per product and its returned lines, around the FROM of the sales' side.
constexpr const char* kProductEventsHead = R"(WITH grouped AS (
    SELECT sl.product_id AS product_id, 0 AS is_return, dec_sum(sl.quantity) AS quantity,
           dec_sum(sl.line_total) AS total
    FROM )";
constexpr const char* kProductEventsTail = R"(
    CROSS JOIN shifts sh ON sh.id = s.shift_id
    WHERE )" VARNO_PERIOD_SALES " AND " VARNO_CASHIER R"(
    GROUP BY sl.product_id
    UNION ALL
    SELECT rl.product_id, 1, dec_sum(rl.quantity), dec_sum(rl.line_total)
    FROM returns r NOT INDEXED CROSS JOIN return_lines rl ON rl.return_id = r.id CROSS JOIN sales s ON s.id = r.sale_id
    CROSS JOIN shifts sh ON sh.id = r.shift_id
    WHERE )" VARNO_PERIOD_RETURNS " AND " VARNO_CASHIER R"(
    GROUP BY rl.product_id
)
SELECT p.id AS product_id, p.name AS product_name, p.barcode, u.name AS unit_name, g.is_return, g.quantity, g.total
FROM grouped g
JOIN products p ON p.id = g.product_id
JOIN units u ON u.id = p.unit_id)";

#undef VARNO_PERIOD_SALES
#undef VARNO_PERIOD_RETURNS
#undef VARNO_CASHIER
#undef VARNO_LOCAL_DATE

constexpr const char* kProductStock = R"(SELECT p.id AS product_id, p.name AS product_name, p.barcode,
       u.name AS unit_name, p.avg_cost, p.min_stock, dec_sum(sm.quantity) AS quantity
FROM products p JOIN units u ON u.id = p.unit_id
LEFT JOIN stock_movements sm ON sm.product_id = p.id
WHERE p.is_active = 1
GROUP BY p.id
ORDER BY p.id)";

// ?5 and ?6 are the amount bounds; a total that is not a decimal is let through for the caller to refuse.
constexpr const char* kSalesHistory = R"(SELECT s.id, s.created_at, s.total, u.id AS cashier_id, u.name AS cashier_name,
       EXISTS(SELECT 1 FROM returns r WHERE r.sale_id = s.id) AS has_return,
       COALESCE(s.status, 'completed') AS status, sh.status AS shift_status
FROM sales s JOIN shifts sh ON sh.id = s.shift_id JOIN users u ON u.id = sh.user_id
WHERE s.created_at >= ?1 AND s.created_at < ?2
  AND COALESCE(s.status, 'completed') = 'completed'
  AND (?3 IS NULL OR sh.user_id = ?3)
  AND (?4 IS NULL OR EXISTS(SELECT 1 FROM sale_payments sp
       WHERE sp.sale_id = s.id AND sp.payment_method_id = ?4))
  AND (?5 IS NULL OR CASE WHEN dec_valid(s.total) THEN dec_cmp(s.total, ?5) >= 0 ELSE 1 END)
  AND (?6 IS NULL OR CASE WHEN dec_valid(s.total) THEN dec_cmp(s.total, ?6) <= 0 ELSE 1 END)
ORDER BY s.created_at DESC, s.id DESC
LIMIT ?7)";

bool is_long(const Period& period) { return period.last - period.first >= kLongPeriodDays; }

db::Statement period_statement(db::Connection& conn, const char* sql, const Period& period, const OptText& cashier_id) {
  auto bounds = period_bounds(period);
  auto st = conn.prepare(sql);
  st.bind_all(bounds.first, bounds.end, cashier_id);
  return st;
}

constexpr std::int64_t kYear10000 = 253402300800;  // 10000-01-01T00:00:00Z

// The text of a bound at `at`, for stored times of four-digit years: one above all of them past 9999.
std::string bound_text(std::int64_t at) { return at >= kYear10000 ? "9999-12-32" : timeutil::utc_text(at); }

}  // namespace

PeriodBounds period_bounds(const Period& period) {
  const std::int64_t first = timeutil::local_day_start(*period.zone, period.first);
  const std::int64_t end = timeutil::local_day_start(*period.zone, period.last + 1);
  PeriodBounds bounds{bound_text(first), bound_text(end)};
  if (first == period.first * timeutil::kDaySeconds) bounds.first = timeutil::date_from_days(period.first);
  if (end == (period.last + 1) * timeutil::kDaySeconds) {
    // A stored time of the last day is those ten characters and more; raising the last one by one gives a
    // text above all of them and below every later day's.
    bounds.end = timeutil::date_from_days(period.last);
    ++bounds.end.back();
  }
  return bounds;
}

std::vector<ShiftEventsRow> shift_events(db::Connection& conn, const Period& period, const OptText& cashier_id) {
  auto st = period_statement(conn, kShiftEvents, period, cashier_id);
  std::vector<ShiftEventsRow> rows;
  while (st.step())
    rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.opt_text(4), st.text(5), st.flag(6), st.text(7),
                    st.int64(8)});
  return rows;
}

std::vector<PeriodEventsRow> period_events(db::Connection& conn, const Period& period, bool month,
                                           const OptText& cashier_id) {
  auto st = period_statement(conn, kPeriodEvents, period, cashier_id);
  st.bind(4, month ? 7 : 10);
  db::bind_zone(st, 5, *period.zone);
  std::vector<PeriodEventsRow> rows;
  while (st.step()) rows.push_back({st.text(0), st.flag(1), st.text(2)});
  return rows;
}

SalePartsRows sale_parts_events(db::Connection& conn, const Period& period, const OptText& cashier_id) {
  // Up to half a year from the period's sales sorted by id; longer, from all sales in their written order.
  static const std::string short_sql =
      std::string(kSalePartsHead) + VARNO_SALES_BY_ID + kSalePartsMiddle + "\n    ORDER BY s.id" + kSalePartsTail;
  static const std::string long_sql =
      std::string(kSalePartsHead) + "sales s NOT INDEXED" + kSalePartsMiddle + kSalePartsTail;
  // The sums of one key on one side: a method's amounts (a), a product's quantities (a) and totals (b).
  struct Sums {
    db::DecimalSum a, b;
  };
  // By kind (0 methods, 1 products) and side (0 sales, 1 returns), then by key.
  std::unordered_map<std::string, Sums> groups[2][2];
  {
    auto st = period_statement(conn, (is_long(period) ? long_sql : short_sql).c_str(), period, cashier_id);
    std::string last_key;
    Sums* last = nullptr;
    int last_group = -1;
    while (st.step()) {
      const int kind = st.int64(0) == 0 ? 0 : 1;
      const int side = st.flag(2) ? 1 : 0;
      const std::string_view key = st.text_view(1);
      // A sale's rows come together, and most sales have one method: the last key is looked for first.
      if (!last || last_group != kind * 2 + side || key != last_key) {
        last_key.assign(key);
        last = &groups[kind][side][last_key];
        last_group = kind * 2 + side;
      }
      add_signed(last->a, parse_report_decimal(st.text_view(3)));
      if (kind == 1) add_signed(last->b, parse_report_decimal(st.text_view(4)));
    }
  }
  // The names of the keys summed, each kind in one statement.
  auto keys_json = [&](int kind) {
    nlohmann::json keys = nlohmann::json::array();
    for (const auto& [key, sums] : groups[kind][0]) keys.push_back(key);
    for (const auto& [key, sums] : groups[kind][1])
      if (!groups[kind][0].count(key)) keys.push_back(key);
    return keys.dump();
  };
  SalePartsRows rows;
  {
    auto st = conn.prepare(kMethodNames);
    st.bind(1, keys_json(0));
    while (st.step()) {
      const std::string id = st.text(0), name = st.text(1);
      for (int side = 0; side < 2; ++side)
        if (auto it = groups[0][side].find(id); it != groups[0][side].end())
          rows.methods.push_back({id, name, side == 1, it->second.a.result().to_string()});
    }
  }
  {
    auto st = conn.prepare(kProductNames);
    st.bind(1, keys_json(1));
    while (st.step()) {
      const std::string id = st.text(0);
      for (int side = 0; side < 2; ++side)
        if (auto it = groups[1][side].find(id); it != groups[1][side].end())
          rows.products.push_back({id, st.text(1), st.opt_text(2), st.text(3), side == 1,
                                   it->second.a.result().to_string(), it->second.b.result().to_string()});
    }
  }
  return rows;
}

std::vector<ProductEventsRow> product_events(db::Connection& conn, const Period& period, const OptText& cashier_id) {
  // Up to half a year from the period's sales sorted by id; longer, from all sales in their written order.
  static const std::string short_sql = std::string(kProductEventsHead) +
                                       VARNO_SALES_BY_ID " CROSS JOIN sale_lines sl ON sl.sale_id = s.id" +
                                       kProductEventsTail;
  static const std::string long_sql = std::string(kProductEventsHead) +
                                      "sales s NOT INDEXED CROSS JOIN sale_lines sl ON sl.sale_id = s.id" +
                                      kProductEventsTail;
  auto st = period_statement(conn, (is_long(period) ? long_sql : short_sql).c_str(), period, cashier_id);
  std::vector<ProductEventsRow> rows;
  while (st.step())
    rows.push_back({st.text(0), st.text(1), st.opt_text(2), st.text(3), st.flag(4), st.text(5), st.text(6)});
  return rows;
}

std::vector<ProductStockRow> product_stock(db::Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kProductStock);
  std::vector<ProductStockRow> rows;
  while (st.step())
    rows.push_back({st.text(0), st.text(1), st.opt_text(2), st.text(3), st.text(4), st.text(5), st.text(6)});
  return rows;
}

std::vector<HistoryRow> sales_history(db::Pool& pool, const Period& period, const OptText& cashier_id,
                                      const OptText& payment_method_id, const OptText& amount_min,
                                      const OptText& amount_max, std::int64_t limit) {
  auto bounds = period_bounds(period);
  auto conn = pool.acquire();
  auto st = conn->prepare(kSalesHistory);
  st.bind_all(bounds.first, bounds.end, cashier_id, payment_method_id, amount_min, amount_max, limit);
  std::vector<HistoryRow> rows;
  while (st.step())
    rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.flag(5), st.text(6), st.text(7)});
  return rows;
}

#undef VARNO_SALES_BY_ID

}  // namespace varno::reports::queries
