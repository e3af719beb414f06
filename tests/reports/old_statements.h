// The report statements as they were before the reports folded in SQL, word for word: the reference that
// the equality tests hold the rewritten statements to, and what the reports benchmark runs in the sqlite3
// shell beside the program. One row per stored sale, return, payment, line or movement; bound in order
// from, to, cashier id, cashier id (the history: then the payment method id twice).
#pragma once

namespace varno::reports::reference {

// Counted sales, and the returns of counted sales on the return's own day and shift.
inline constexpr const char* kRevenueEvents = R"(WITH events AS (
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

inline constexpr const char* kPaymentEvents = R"(WITH events AS (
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

inline constexpr const char* kProductEvents = R"(WITH events AS (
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

inline constexpr const char* kProductStock =
    "SELECT p.id AS product_id, p.name AS product_name, p.barcode, u.name AS unit_name,\n"
    "                p.avg_cost, p.min_stock, COALESCE(sm.quantity, '0') AS quantity\n"
    "         FROM products p JOIN units u ON u.id = p.unit_id\n"
    "         LEFT JOIN stock_movements sm ON sm.product_id = p.id\n"
    "         WHERE p.is_active = 1 ORDER BY p.name";

inline constexpr const char* kSalesHistory =
    R"(SELECT s.id, s.created_at, s.total, u.id AS cashier_id, u.name AS cashier_name,
       EXISTS(SELECT 1 FROM returns r WHERE r.sale_id = s.id) AS has_return,
       COALESCE(s.status, 'completed') AS status
FROM sales s JOIN shifts sh ON sh.id = s.shift_id JOIN users u ON u.id = sh.user_id
WHERE date(s.created_at) BETWEEN date(?) AND date(?)
  AND COALESCE(s.status, 'completed') = 'completed'
  AND (? IS NULL OR sh.user_id = ?)
  AND (? IS NULL OR EXISTS(SELECT 1 FROM sale_payments sp
       WHERE sp.sale_id = s.id AND sp.payment_method_id = ?))
ORDER BY s.created_at DESC, s.id DESC)";

}  // namespace varno::reports::reference
