// Report SQL. All values are bound; nothing from outside is spliced into a statement. The sums are dec_sum's,
// or the same exact sums formed here where a hash of the keys is cheaper than the sort of a GROUP BY; either
// way they are kept apart for sales and returns (is_return), so every sum adds terms of one sign.
#include "modules/reports/queries.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/time.h"
#include "db/time_functions.h"
#include "modules/reports/period_sales.h"
#include "modules/reports/period_sql.h"

namespace varno::reports::queries {

namespace {

// The period's counted sales with their times, for the sums per day (see period_sales.h).
constexpr const char* kPeriodSaleDays =
    "SELECT s.created_at, s.shift_id, s.total FROM sales s WHERE " VARNO_PERIOD_SALES;

constexpr const char* kShiftReturns = R"(WITH grouped AS (
    SELECT r.shift_id AS shift_id, dec_sum(r.total) AS total, COUNT(*) AS events
    FROM returns r NOT INDEXED CROSS JOIN sales s ON s.id = r.sale_id
    WHERE )" VARNO_PERIOD_RETURNS R"(
    GROUP BY r.shift_id
)
SELECT sh.id AS shift_id, u.id AS cashier_id, u.name AS cashier_name, sh.opened_at, sh.closed_at, sh.status,
       g.total, g.events
FROM grouped g
JOIN shifts sh ON sh.id = g.shift_id
JOIN users u ON u.id = sh.user_id
WHERE )" VARNO_CASHIER;

// The key of a stored time: its local date (?5 is the zone), cut to ?4 characters. A text that is not one of
// the stored forms keeps the date SQLite reads in it.
#define VARNO_LOCAL_DATE(t) "substr(COALESCE(local_date(" t ".created_at, ?5), date(" t ".created_at)), 1, ?4)"

// The period's counted returns per key; ?4 is the length of the key: 10 for days, 7 for months.
constexpr const char* kPeriodReturns = R"(SELECT )" VARNO_LOCAL_DATE("r") R"( AS period, dec_sum(r.total) AS total
FROM returns r NOT INDEXED CROSS JOIN sales s ON s.id = r.sale_id
CROSS JOIN shifts sh ON sh.id = r.shift_id
CROSS JOIN users u ON u.id = sh.user_id
WHERE )" VARNO_PERIOD_RETURNS " AND " VARNO_CASHIER R"(
GROUP BY period)";

// The key of a stored time that is not in one of the forms the database writes: the date SQLite reads in it.
constexpr const char* kOddTimeKey = "SELECT substr(date(?1), 1, ?2)";

// The payments and lines of a sale are reached through the index that holds every column the reports read of
// them by sale (the tables' rows are never read), in one of two orders that give the same rows. For a period of
// up to half a year, the period's sales (a stretch of the index on their times) sorted by id first, so that the
// probes go forward through that index: ids follow the order of writing, times need not (a generated or restored
// file holds them at random), and probes in time order would read a page for nearly every sale. For a longer one
// (is_long), every row of those indexes in sale id order, matched against the period's sales as they were read
// in the order of writing: from half a year on, most of a shop's rows are the period's, and reading an index
// straight through costs a fraction of a probe a sale. The order is for speed only; the sums do not depend on it.

// The period's counted sales, sorted by id (see above).
#define VARNO_SALES_BY_ID                                                      \
  "(SELECT id, shift_id, created_at, status FROM sales WHERE created_at >= ?1" \
  " AND created_at < ?2 AND COALESCE(status, 'completed') = 'completed' ORDER BY id) s"

// The period's counted returns, for their payments and lines.
#define VARNO_RETURN_SET                                                                   \
  "rs AS MATERIALIZED (SELECT r.id AS id FROM returns r NOT INDEXED CROSS JOIN sales s ON" \
  " s.id = r.sale_id CROSS JOIN shifts sh ON sh.id = r.shift_id WHERE " VARNO_PERIOD_RETURNS " AND " VARNO_CASHIER ")"
#define VARNO_RETURN_PARTS                                                                               \
  "SELECT 0 AS kind, rp.payment_method_id AS key, 1 AS is_return, rp.amount AS a, NULL AS b"             \
  " FROM rs CROSS JOIN return_payments rp ON rp.return_id = rs.id"                                       \
  " UNION ALL SELECT 1, rl.product_id, 1, rl.quantity, rl.line_total FROM rs CROSS JOIN return_lines rl" \
  " ON rl.return_id = rs.id"

// A short period's payments and lines, with its returns' payments and lines, in one statement: the period's
// counted sales (and its returns) are found once, kept in id order, and each kept row is read for its payments
// and for its lines. One row per payment or line; they are summed per method and per product here, where a
// hash of the keys costs less than the sort a GROUP BY makes. The sales' side is ordered again where it is
// kept, which the planner would otherwise not keep.
constexpr const char* kShortPeriodParts = R"(WITH ps AS MATERIALIZED (
    SELECT s.id AS id
    FROM )" VARNO_SALES_BY_ID R"(
    CROSS JOIN shifts sh ON sh.id = s.shift_id
    WHERE )" VARNO_PERIOD_SALES " AND " VARNO_CASHIER R"(
    ORDER BY s.id
), )" VARNO_RETURN_SET R"(
SELECT 0 AS kind, sp.payment_method_id AS key, 0 AS is_return, sp.amount AS a, NULL AS b
FROM ps CROSS JOIN sale_payments sp ON sp.sale_id = ps.id
UNION ALL
SELECT 1, sl.product_id, 0, sl.quantity, sl.line_total
FROM ps CROSS JOIN sale_lines sl ON sl.sale_id = ps.id
UNION ALL )" VARNO_RETURN_PARTS;

// A long period's counted sales are read in the order of writing and their ids kept (SaleIds); their payments
// and lines are every row of the indexes that hold them by sale, read in sale id order and matched against
// those ids. Its returns' payments and lines as above.
constexpr const char* kAllSalePayments =
    "SELECT sp.sale_id, sp.payment_method_id, sp.amount FROM sale_payments sp ORDER BY sp.sale_id";
constexpr const char* kAllSaleLines =
    "SELECT sl.sale_id, sl.product_id, sl.quantity, sl.line_total FROM sale_lines sl ORDER BY sl.sale_id";
constexpr const char* kReturnParts = "WITH " VARNO_RETURN_SET " " VARNO_RETURN_PARTS;
#undef VARNO_RETURN_SET
#undef VARNO_RETURN_PARTS

// The names of the methods and of the products (with their units) whose ids ?1 holds as a JSON array: a
// method or product that is missing, or a product whose unit is, has no row and its sums count nowhere.
constexpr const char* kMethodNames = R"(SELECT pm.id, pm.name
FROM json_each(?1) k CROSS JOIN payment_methods pm ON pm.id = k.value)";
constexpr const char* kProductNames = R"(SELECT p.id, p.name, p.barcode, u.name
FROM json_each(?1) k CROSS JOIN products p ON p.id = k.value CROSS JOIN units u ON u.id = p.unit_id)";

// A short period's sold lines per product and its returned lines, around the FROM of the sales' side.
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

}  // namespace

std::vector<ShiftEventsRow> shift_events(db::Connection& conn, const Period& period, const OptText& cashier_id,
                                         SaleIds* ids) {
  struct Sum {
    const ShiftFacts* shift;
    db::DecimalSum total;
    std::int64_t count = 0;
  };
  std::unordered_map<std::string, Sum> sums;
  std::string last_shift;
  Sum* last = nullptr;
  // The ids are asked for the period itself, not for the one it is compared with, and kept only where
  // sale_parts_events reads whole indexes.
  const bool whole = ids && is_long(period);
  Shifts shifts(conn, cashier_id, whole);
  read_period_sales(conn, period, shifts, whole ? ids : nullptr,
                    [&](const db::Statement& st, std::string_view shift_id, const ShiftFacts& shift) {
                      if (!shift.has_user) return;
                      if (!last || shift_id != last_shift) {
                        last_shift.assign(shift_id);
                        last = &sums.try_emplace(last_shift, Sum{&shift, {}, 0}).first->second;
                      }
                      add_total(last->total, st, 2);
                      ++last->count;
                    });
  std::vector<ShiftEventsRow> rows;
  rows.reserve(sums.size());
  for (auto& [id, sum] : sums) {
    const ShiftFacts& f = *sum.shift;
    rows.push_back({id, f.cashier_id, f.cashier_name, f.opened_at, f.closed_at, f.status, false,
                    sum.total.result().to_string(), sum.count});
  }
  auto st = period_statement(conn, kShiftReturns, period, cashier_id);
  while (st.step())
    rows.push_back(
        {st.text(0), st.text(1), st.text(2), st.text(3), st.opt_text(4), st.text(5), true, st.text(6), st.int64(7)});
  return rows;
}

std::vector<PeriodEventsRow> period_events(db::Connection& conn, const Period& period, bool month,
                                           const OptText& cashier_id) {
  const std::size_t key_length = month ? 7 : 10;
  std::map<std::string, db::DecimalSum> sums;
  {
    Shifts shifts(conn, cashier_id, is_long(period));
    timeutil::LocalDates dates;
    auto st = period_statement(conn, kPeriodSaleDays, period);
    std::string last_key;
    db::DecimalSum* last = nullptr;
    while (st.step()) {
      const auto shift_id = st.opt_text_view(1);
      if (!shift_id) continue;
      const ShiftFacts& shift = shifts.of(*shift_id);
      if (!shift.counts || !shift.has_user) continue;
      const std::string_view at_text = st.text_view(0);
      std::string_view key;
      std::string odd_key;
      if (auto at = timeutil::unix_from_utc_text(at_text)) {
        key = std::string_view(dates.of(*period.zone, *at)).substr(0, key_length);
      } else {
        auto k = conn.prepare(kOddTimeKey);
        k.bind_all(at_text, static_cast<std::int64_t>(key_length));
        k.step();
        odd_key = k.text(0);
        key = odd_key;
      }
      if (!last || key != last_key) {
        last_key.assign(key);
        last = &sums[last_key];
      }
      add_total(*last, st, 2);
    }
  }
  std::vector<PeriodEventsRow> rows;
  rows.reserve(sums.size());
  for (const auto& [key, sum] : sums) rows.push_back({key, false, sum.result().to_string()});
  auto st = period_statement(conn, kPeriodReturns, period, cashier_id);
  st.bind(4, static_cast<std::int64_t>(key_length));
  db::bind_zone(st, 5, *period.zone);
  while (st.step()) rows.push_back({st.text(0), true, st.text(1)});
  return rows;
}

namespace {

// The payments (with `methods`) and lines of the period's counted sales and returns, summed per method and
// product, with their names.
SalePartsRows sale_parts(db::Connection& conn, const Period& period, const OptText& cashier_id, SaleIds& ids,
                         bool methods) {
  // The sums of one key on one side: a method's amounts (a), a product's quantities (a) and totals (b).
  struct Sums {
    db::DecimalSum a, b;
  };
  // One kind's sums on one side, by key. A sale's rows come together, and most sales have one method: the last
  // key is looked for first.
  struct Group {
    std::unordered_map<std::string, Sums> sums;
    std::string last_key;
    Sums* last = nullptr;
    Sums& at(std::string_view key) {
      if (!last || key != last_key) {
        last_key.assign(key);
        last = &sums[last_key];
      }
      return *last;
    }
  };
  // By kind (0 methods, 1 products) and side (0 sales, 1 returns).
  Group groups[2][2];
  // A product's quantity and total from columns `col` and `col` + 1.
  auto add_line = [](Sums& sums, const db::Statement& st, int col) {
    add_signed(sums.a, parse_report_decimal(st.text_view(col)));
    add_signed(sums.b, parse_report_decimal(st.text_view(col + 1)));
  };
  // Rows of kind, key, is_return, a, b.
  auto add_parts = [&](db::Statement& st) {
    while (st.step()) {
      const int kind = st.int64(0) == 0 ? 0 : 1;
      Sums& sums = groups[kind][st.flag(2) ? 1 : 0].at(st.text_view(1));
      if (kind == 0)
        add_signed(sums.a, parse_report_decimal(st.text_view(3)));
      else
        add_line(sums, st, 3);
    }
  };
  if (is_long(period)) {
    if (methods) {
      auto st = conn.prepare(kAllSalePayments);
      ids.restart();
      while (st.step())
        if (auto id = st.opt_text_view(0); id && ids.has(*id))
          add_signed(groups[0][0].at(st.text_view(1)).a, parse_report_decimal(st.text_view(2)));
    }
    {
      auto st = conn.prepare(kAllSaleLines);
      ids.restart();
      while (st.step())
        if (auto id = st.opt_text_view(0); id && ids.has(*id)) add_line(groups[1][0].at(st.text_view(1)), st, 2);
    }
    auto st = period_statement(conn, kReturnParts, period, cashier_id);
    add_parts(st);
  } else {
    auto st = period_statement(conn, kShortPeriodParts, period, cashier_id);
    add_parts(st);
  }
  // The names of the keys summed, each kind in one statement.
  auto keys_json = [&](int kind) {
    nlohmann::json keys = nlohmann::json::array();
    for (const auto& [key, sums] : groups[kind][0].sums) keys.push_back(key);
    for (const auto& [key, sums] : groups[kind][1].sums)
      if (!groups[kind][0].sums.count(key)) keys.push_back(key);
    return keys.dump();
  };
  SalePartsRows rows;
  if (methods) {
    auto st = conn.prepare(kMethodNames);
    st.bind(1, keys_json(0));
    while (st.step()) {
      const std::string id = st.text(0), name = st.text(1);
      for (int side = 0; side < 2; ++side)
        if (auto it = groups[0][side].sums.find(id); it != groups[0][side].sums.end())
          rows.methods.push_back({id, name, side == 1, it->second.a.result().to_string()});
    }
  }
  {
    auto st = conn.prepare(kProductNames);
    st.bind(1, keys_json(1));
    while (st.step()) {
      const std::string id = st.text(0);
      for (int side = 0; side < 2; ++side)
        if (auto it = groups[1][side].sums.find(id); it != groups[1][side].sums.end())
          rows.products.push_back({id, st.text(1), st.opt_text(2), st.text(3), side == 1,
                                   it->second.a.result().to_string(), it->second.b.result().to_string()});
    }
  }
  return rows;
}

}  // namespace

SalePartsRows sale_parts_events(db::Connection& conn, const Period& period, const OptText& cashier_id, SaleIds& ids) {
  return sale_parts(conn, period, cashier_id, ids, true);
}

std::vector<ProductEventsRow> product_events(db::Connection& conn, const Period& period, const OptText& cashier_id) {
  // A long period's lines as the revenue report reads them (the whole index matched against its sales).
  if (is_long(period)) {
    SaleIds ids;
    Shifts shifts(conn, cashier_id, true);
    read_period_sales(conn, period, shifts, &ids, [](const db::Statement&, std::string_view, const ShiftFacts&) {});
    return sale_parts(conn, period, cashier_id, ids, false).products;
  }
  static const std::string sql = std::string(kProductEventsHead) +
                                 VARNO_SALES_BY_ID " CROSS JOIN sale_lines sl ON sl.sale_id = s.id" +
                                 kProductEventsTail;
  auto st = period_statement(conn, sql.c_str(), period, cashier_id);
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
