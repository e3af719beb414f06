// Report SQL. All values are bound; nothing from outside is spliced into a statement.
#include "modules/reports/queries.h"

namespace varno::reports::queries {

namespace {
// Counted sales, and the returns of counted sales on the return's own day and shift.
constexpr const char* kRevenueEvents = R"(WITH events AS (
    SELECT s.total AS total, s.created_at AS created_at, s.shift_id AS shift_id, 0 AS is_return
    FROM sales s
    WHERE COALESCE(s.status, 'completed') = 'completed'
    UNION ALL
    SELECT r.total, r.created_at, r.shift_id, 1
    FROM returns r JOIN sales s ON s.id = r.sale_id
    WHERE COALESCE(s.status, 'completed') = 'completed'
)
SELECT e.total, e.is_return, date(e.created_at) AS period, sh.id AS shift_id, u.id AS cashier_id,
       u.name AS cashier_name, sh.opened_at, sh.closed_at, sh.status
FROM events e
JOIN shifts sh ON sh.id = e.shift_id
JOIN users u ON u.id = sh.user_id
WHERE date(e.created_at) BETWEEN date(?) AND date(?)
  AND (? IS NULL OR sh.user_id = ?))";

constexpr const char* kPaymentEvents = R"(WITH events AS (
    SELECT sp.payment_method_id AS payment_method_id, sp.amount AS amount, s.created_at AS created_at,
           s.shift_id AS shift_id, 0 AS is_return
    FROM sale_payments sp JOIN sales s ON s.id = sp.sale_id
    WHERE COALESCE(s.status, 'completed') = 'completed'
    UNION ALL
    SELECT rp.payment_method_id, rp.amount, r.created_at, r.shift_id, 1
    FROM return_payments rp JOIN returns r ON r.id = rp.return_id JOIN sales s ON s.id = r.sale_id
    WHERE COALESCE(s.status, 'completed') = 'completed'
)
SELECT pm.id AS method_id, pm.name, e.amount, e.is_return
FROM events e
JOIN payment_methods pm ON pm.id = e.payment_method_id
JOIN shifts sh ON sh.id = e.shift_id
WHERE date(e.created_at) BETWEEN date(?) AND date(?)
  AND (? IS NULL OR sh.user_id = ?))";

constexpr const char* kProductEvents = R"(WITH events AS (
    SELECT sl.product_id AS product_id, sl.quantity AS quantity, sl.line_total AS total,
           s.created_at AS created_at, s.shift_id AS shift_id, 0 AS is_return
    FROM sale_lines sl JOIN sales s ON s.id = sl.sale_id
    WHERE COALESCE(s.status, 'completed') = 'completed'
    UNION ALL
    SELECT rl.product_id, rl.quantity, rl.line_total, r.created_at, r.shift_id, 1
    FROM return_lines rl JOIN returns r ON r.id = rl.return_id JOIN sales s ON s.id = r.sale_id
    WHERE COALESCE(s.status, 'completed') = 'completed'
)
SELECT p.id AS product_id, p.name AS product_name, p.barcode, u.name AS unit_name, e.quantity, e.total,
       e.is_return
FROM events e
JOIN products p ON p.id = e.product_id
JOIN units u ON u.id = p.unit_id
JOIN shifts sh ON sh.id = e.shift_id
WHERE date(e.created_at) BETWEEN date(?) AND date(?)
  AND (? IS NULL OR sh.user_id = ?))";

constexpr const char* kProductStock =
    "SELECT p.id AS product_id, p.name AS product_name, p.barcode, u.name AS unit_name,\n"
    "                p.avg_cost, p.min_stock, COALESCE(sm.quantity, '0') AS quantity\n"
    "         FROM products p JOIN units u ON u.id = p.unit_id\n"
    "         LEFT JOIN stock_movements sm ON sm.product_id = p.id\n"
    "         WHERE p.is_active = 1 ORDER BY p.name";

constexpr const char* kSalesHistory = R"(SELECT s.id, s.created_at, s.total, u.id AS cashier_id, u.name AS cashier_name,
       EXISTS(SELECT 1 FROM returns r WHERE r.sale_id = s.id) AS has_return,
       COALESCE(s.status, 'completed') AS status
FROM sales s JOIN shifts sh ON sh.id = s.shift_id JOIN users u ON u.id = sh.user_id
WHERE date(s.created_at) BETWEEN date(?) AND date(?)
  AND COALESCE(s.status, 'completed') = 'completed'
  AND (? IS NULL OR sh.user_id = ?)
  AND (? IS NULL OR EXISTS(SELECT 1 FROM sale_payments sp
       WHERE sp.sale_id = s.id AND sp.payment_method_id = ?))
ORDER BY s.created_at DESC, s.id DESC)";

db::Statement period_statement(db::Connection& conn, const char* sql, const std::string& from, const std::string& to,
                               const OptText& cashier_id) {
  auto st = conn.prepare(sql);
  st.bind_all(from, to, cashier_id, cashier_id);
  return st;
}
}  // namespace

std::vector<RevenueEventRow> revenue_events(db::Connection& conn, const std::string& from, const std::string& to,
                                            const OptText& cashier_id) {
  auto st = period_statement(conn, kRevenueEvents, from, to, cashier_id);
  std::vector<RevenueEventRow> rows;
  while (st.step())
    rows.push_back({st.text(0), st.flag(1), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6), st.opt_text(7),
                    st.text(8)});
  return rows;
}

std::vector<PaymentEventRow> payment_events(db::Connection& conn, const std::string& from, const std::string& to,
                                            const OptText& cashier_id) {
  auto st = period_statement(conn, kPaymentEvents, from, to, cashier_id);
  std::vector<PaymentEventRow> rows;
  while (st.step()) rows.push_back({st.text(0), st.text(1), st.text(2), st.flag(3)});
  return rows;
}

std::vector<ProductEventRow> product_events(db::Connection& conn, const std::string& from, const std::string& to,
                                            const OptText& cashier_id) {
  auto st = period_statement(conn, kProductEvents, from, to, cashier_id);
  std::vector<ProductEventRow> rows;
  while (st.step())
    rows.push_back({st.text(0), st.text(1), st.opt_text(2), st.text(3), st.text(4), st.text(5), st.flag(6)});
  return rows;
}

std::vector<ProductStockRow> product_stock_rows(db::Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kProductStock);
  std::vector<ProductStockRow> rows;
  while (st.step())
    rows.push_back({st.text(0), st.text(1), st.opt_text(2), st.text(3), st.text(4), st.text(5), st.text(6)});
  return rows;
}

std::vector<HistoryRow> sales_history(db::Pool& pool, const std::string& from, const std::string& to,
                                      const OptText& cashier_id, const OptText& payment_method_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kSalesHistory);
  st.bind_all(from, to, cashier_id, cashier_id, payment_method_id, payment_method_id);
  std::vector<HistoryRow> rows;
  while (st.step())
    rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.flag(5), st.text(6)});
  return rows;
}

}  // namespace varno::reports::queries
