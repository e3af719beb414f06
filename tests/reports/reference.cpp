// The reports as they were computed before their sums moved into SQL: the old statements (old_statements.h),
// every row fetched, folded here in running Decimal sums. The equality tests compare the commands with it.
#include "reports/reference.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/app_error.h"
#include "db/sqlite.h"
#include "modules/reports/foundations.h"
#include "reports/old_statements.h"

namespace varno::reports::reference {

namespace {

using OptText = std::optional<std::string>;

struct RevenueEventRow {
  std::string total;
  bool is_return;
  std::string period;
  std::string shift_id, cashier_id, cashier_name, opened_at;
  std::optional<std::string> closed_at;
  std::string status;
};

struct PaymentEventRow {
  std::string method_id, name, amount;
  bool is_return;
};

struct ProductEventRow {
  std::string product_id, product_name;
  std::optional<std::string> barcode;
  std::string unit_name, quantity, total;
  bool is_return;
};

struct ProductStockRow {
  std::string product_id, product_name;
  std::optional<std::string> barcode;
  std::string unit_name, avg_cost, min_stock, quantity;
};

struct HistoryRow {
  std::string id, created_at, total, cashier_id, cashier_name;
  bool has_return;
  std::string status;
};

using OptText = std::optional<std::string>;

// The running totals as they were: plain running Decimal sums.
struct RevenueTotals {
  Decimal gross;
  Decimal returns;
  std::int64_t sales_count = 0;
  std::int64_t returns_count = 0;
};

void add_revenue_event(RevenueTotals& totals, const Decimal& amount, bool is_return) {
  auto bump = [](std::int64_t& n) {
    if (n == INT64_MAX) throw report_amount_overflow();
    ++n;
  };
  if (is_return) {
    totals.returns = add(totals.returns, amount);
    bump(totals.returns_count);
  } else {
    totals.gross = add(totals.gross, amount);
    bump(totals.sales_count);
  }
}

Decimal net_of_returns(const RevenueTotals& totals) { return sub(totals.gross, totals.returns); }

bool g_local_days = false;

// The statement as it stands, or with every date of a stored time read in local time.
std::string with_days(const char* sql) {
  std::string out = sql;
  if (!g_local_days) return out;
  for (const char* column : {"date(e.created_at)", "date(s.created_at)"}) {
    const std::string from = column, to = from.substr(0, from.size() - 1) + ", 'localtime')";
    for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
      out.replace(at, from.size(), to);
  }
  return out;
}

db::Statement period_statement(db::Connection& conn, const char* sql, const std::string& from, const std::string& to,
                               const OptText& cashier_id) {
  auto st = conn.prepare(with_days(sql));
  st.bind_all(from, to, cashier_id, cashier_id);
  return st;
}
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
  auto st = conn->prepare(with_days(kSalesHistory));
  st.bind_all(from, to, cashier_id, cashier_id, payment_method_id, payment_method_id);
  std::vector<HistoryRow> rows;
  while (st.step())
    rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.flag(5), st.text(6)});
  return rows;
}

constexpr std::size_t kProductsLimit = 500;
constexpr std::size_t kHistoryLimit = 500;

Json opt_json(const OptText& v) { return v ? Json(*v) : Json(nullptr); }

struct NamedSum {
  std::string name;
  Decimal amount;
};

struct ShiftSum {
  RevenueEventRow first;  // the shift's columns, from its first row
  RevenueTotals totals;
};

std::optional<Decimal> parse_amount_filter(const OptText& text) {
  if (!text) return std::nullopt;
  auto d = Decimal::parse(*text);
  if (!d) throw AppError::validation("Invalid amount filter");
  return d;
}

}  // namespace

Json product_totals(db::Connection& conn, const std::string& from, const std::string& to, const OptText& cashier_id) {
  validate_date_range(from, to);
  struct Entry {
    ProductEventRow first;
    Decimal qty, revenue;
  };
  std::map<std::string, Entry> sums;
  for (auto& row : product_events(conn, from, to, cashier_id)) {
    Decimal qty = parse_report_decimal(row.quantity);
    Decimal amount = parse_report_decimal(row.total);
    if (row.is_return) {
      qty = qty.negated();
      amount = amount.negated();
    }
    auto it = sums.find(row.product_id);
    if (it == sums.end()) it = sums.emplace(row.product_id, Entry{row, Decimal(), Decimal()}).first;
    it->second.qty = add(it->second.qty, qty);
    it->second.revenue = add(it->second.revenue, amount);
  }
  std::vector<const Entry*> order;
  order.reserve(sums.size());
  for (const auto& [id, e] : sums) order.push_back(&e);
  // Map order is product id order, so a stable sort by revenue leaves ties by id.
  std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->revenue > b->revenue; });
  Json out = Json::array();
  for (std::size_t i = 0; i < order.size() && i < kProductsLimit; ++i) {
    const Entry& e = *order[i];
    out.push_back({{"productId", e.first.product_id},
                   {"productName", e.first.product_name},
                   {"barcode", opt_json(e.first.barcode)},
                   {"unitName", e.first.unit_name},
                   {"totalQty", e.qty.to_string()},
                   {"totalRevenue", e.revenue.to_string()}});
  }
  return out;
}

void use_local_days(bool on) { g_local_days = on; }

Json build_revenue_report(db::Pool& pool, const std::string& from, const std::string& to, const OptText& cashier_id) {
  auto conn = pool.acquire();
  auto [prev_from, prev_to] = previous_period(from, to);

  RevenueTotals period;
  std::map<std::string, NamedSum> by_cashier;
  std::map<std::string, ShiftSum> by_shift;
  for (auto& row : revenue_events(*conn, from, to, cashier_id)) {
    Decimal amount = parse_report_decimal(row.total);
    add_revenue_event(period, amount, row.is_return);
    auto c = by_cashier.find(row.cashier_id);
    if (c == by_cashier.end()) c = by_cashier.emplace(row.cashier_id, NamedSum{row.cashier_name, Decimal()}).first;
    c->second.amount = add(c->second.amount, row.is_return ? amount.negated() : amount);
    auto s = by_shift.find(row.shift_id);
    if (s == by_shift.end()) s = by_shift.emplace(row.shift_id, ShiftSum{row, RevenueTotals{}}).first;
    add_revenue_event(s->second.totals, amount, row.is_return);
  }
  Decimal net = net_of_returns(period);

  RevenueTotals previous;
  for (auto& row : revenue_events(*conn, prev_from, prev_to, cashier_id))
    add_revenue_event(previous, parse_report_decimal(row.total), row.is_return);
  Decimal previous_net = net_of_returns(previous);
  Json comparison = nullptr;
  if (!previous_net.is_zero()) {
    Decimal diff = sub(net, previous_net);
    comparison = Json{{"previousFrom", prev_from},
                      {"previousTo", prev_to},
                      {"previousTotal", previous_net.to_string()},
                      {"diff", diff.to_string()},
                      {"percent", percent_of(diff, previous_net)}};
  }

  std::map<std::string, NamedSum> by_method;
  for (auto& row : payment_events(*conn, from, to, cashier_id)) {
    Decimal amount = parse_report_decimal(row.amount);
    auto m = by_method.find(row.method_id);
    if (m == by_method.end()) m = by_method.emplace(row.method_id, NamedSum{row.name, Decimal()}).first;
    m->second.amount = add(m->second.amount, row.is_return ? amount.negated() : amount);
  }

  std::vector<const NamedSum*> methods;
  for (const auto& [id, m] : by_method) methods.push_back(&m);
  std::stable_sort(methods.begin(), methods.end(),
                   [](const NamedSum* a, const NamedSum* b) { return text_less(a->name, b->name); });
  Json by_payment = Json::array();
  for (const NamedSum* m : methods)
    by_payment.push_back(
        {{"paymentMethodName", m->name}, {"amount", m->amount.to_string()}, {"percent", percent_of(m->amount, net)}});

  std::vector<std::pair<const std::string*, const NamedSum*>> cashiers;
  for (const auto& [id, c] : by_cashier) cashiers.emplace_back(&id, &c);
  std::stable_sort(cashiers.begin(), cashiers.end(),
                   [](const auto& a, const auto& b) { return a.second->amount > b.second->amount; });
  Json by_cashier_json = Json::array();
  for (const auto& [id, c] : cashiers)
    by_cashier_json.push_back({{"cashierId", *id},
                               {"cashierName", c->name},
                               {"amount", c->amount.to_string()},
                               {"percent", percent_of(c->amount, net)}});

  std::vector<const ShiftSum*> shifts;
  for (const auto& [id, s] : by_shift) shifts.push_back(&s);
  std::stable_sort(shifts.begin(), shifts.end(), [](const ShiftSum* a, const ShiftSum* b) {
    return text_less(b->first.opened_at, a->first.opened_at);
  });
  Json shifts_json = Json::array();
  for (const ShiftSum* s : shifts) {
    const auto& r = s->first;
    shifts_json.push_back({{"shiftId", r.shift_id},
                           {"cashierId", r.cashier_id},
                           {"cashierName", r.cashier_name},
                           {"openedAt", r.opened_at},
                           {"closedAt", opt_json(r.closed_at)},
                           {"status", r.status},
                           {"receiptsCount", s->totals.sales_count},
                           {"grossRevenue", s->totals.gross.to_string()},
                           {"returnsTotal", s->totals.returns.to_string()},
                           {"netRevenue", net_of_returns(s->totals).to_string()}});
  }

  Json products = product_totals(*conn, from, to, cashier_id);

  std::string average = "0";
  if (period.sales_count >= 1) {
    auto q = net.checked_div(Decimal::from_int(period.sales_count));
    if (!q) throw report_amount_overflow();
    average = q->to_string();
  }
  return Json{{"total", net.to_string()},
              {"grossTotal", period.gross.to_string()},
              {"returnsTotal", period.returns.to_string()},
              {"salesCount", period.sales_count},
              {"returnsCount", period.returns_count},
              {"averageCheck", average},
              {"comparison", comparison},
              {"byPaymentMethod", by_payment},
              {"byCashier", by_cashier_json},
              {"shifts", shifts_json},
              {"products", products},
              {"periodFrom", from},
              {"periodTo", to}};
}

Json revenue_chart(db::Pool& pool, const std::string& from, const std::string& to, const std::string& group_by,
                   const OptText& cashier_id) {
  validate_date_range(from, to);
  if (group_by != "day" && group_by != "month") {
    throw AppError::validation("group_by must be 'day' or 'month'");
  }
  std::map<std::string, Decimal> sums;
  {
    auto conn = pool.acquire();
    for (auto& row : revenue_events(*conn, from, to, cashier_id)) {
      std::string key = group_by == "month" ? row.period.substr(0, 7) : row.period;
      Decimal amount = parse_report_decimal(row.total);
      if (row.is_return) amount = amount.negated();
      auto& sum = sums[key];
      sum = add(sum, amount);
    }
  }
  Json out = Json::array();
  for (const auto& [key, sum] : sums) out.push_back({{"period", key}, {"revenue", sum.to_string()}});
  return out;
}

Json stock_report(db::Pool& pool) {
  struct Entry {
    ProductStockRow first;
    Decimal qty;
  };
  std::map<std::string, Entry> acc;
  for (auto& row : product_stock_rows(pool)) {
    Decimal qty = parse_report_decimal(row.quantity);
    auto it = acc.find(row.product_id);
    if (it == acc.end()) it = acc.emplace(row.product_id, Entry{row, Decimal()}).first;
    it->second.qty = add(it->second.qty, qty);
  }
  struct Row {
    const Entry* e;
    std::string value, status;
  };
  std::vector<Row> rows;
  rows.reserve(acc.size());
  for (const auto& [id, e] : acc) {
    Decimal cost = parse_report_decimal(e.first.avg_cost);
    Decimal value = mul(e.qty, cost);
    std::string status;
    if (e.qty <= Decimal()) {
      status = "out_of_stock";
    } else {
      Decimal min = parse_report_decimal(e.first.min_stock);
      status = e.qty <= min ? "low_stock" : "in_stock";
    }
    rows.push_back({&e, value.to_string(), std::move(status)});
  }
  // Rows are in id order already, so a stable sort by name leaves equal names by id.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return text_less(a.e->first.product_name, b.e->first.product_name);
  });
  Json out = Json::array();
  for (const auto& r : rows) {
    const auto& p = r.e->first;
    out.push_back({{"productId", p.product_id},
                   {"productName", p.product_name},
                   {"barcode", opt_json(p.barcode)},
                   {"unitName", p.unit_name},
                   {"quantity", r.e->qty.to_string()},
                   {"avgCost", p.avg_cost},
                   {"minStock", p.min_stock},
                   {"stockValue", r.value},
                   {"status", r.status}});
  }
  return out;
}

Json sales_history(db::Pool& pool, const std::string& from, const std::string& to, const OptText& cashier_id,
                   const OptText& payment_method_id, const OptText& amount_min, const OptText& amount_max) {
  validate_date_range(from, to);
  auto min = parse_amount_filter(amount_min);
  auto max = parse_amount_filter(amount_max);
  if (min && max && *min > *max) throw AppError::validation("Minimum amount exceeds maximum");
  Json out = Json::array();
  for (auto& row : sales_history(pool, from, to, cashier_id, payment_method_id)) {
    if (out.size() >= kHistoryLimit) break;
    Decimal total = parse_report_decimal(row.total);
    if ((min && total < *min) || (max && total > *max)) continue;
    out.push_back({{"id", row.id},
                   {"createdAt", row.created_at},
                   {"total", row.total},
                   {"cashierId", row.cashier_id},
                   {"cashierName", row.cashier_name},
                   {"hasReturn", row.has_return},
                   {"status", row.status}});
  }
  return out;
}

}  // namespace varno::reports::reference
