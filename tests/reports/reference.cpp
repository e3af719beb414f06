// The reports as they were computed before their sums moved into SQL: the old statements (old_statements.h),
// every row fetched, folded here in running Decimal sums into facts (reference.h). The equality tests compare
// the commands' answers with them.
#include "reports/reference.h"

#include <map>
#include <vector>

#include "core/app_error.h"
#include "db/sqlite.h"
#include "modules/reports/foundations.h"
#include "reports/old_statements.h"

namespace varno::reports::reference {

namespace {

using OptText = std::optional<std::string>;

// The members stand in the column order of kRevenueEvents, because revenue_events fills them by
// position. Nearly all are strings, so a swapped pair would still compile and put values in the
// wrong fields.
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

// Quantity and total stay as stored text until the fold parses them, so an unreadable number
// throws from product_totals and not from the fetch.
struct ProductEventRow {
  std::string product_id, product_name;
  std::optional<std::string> barcode;
  std::string unit_name, quantity, total;
  bool is_return;
};

// Rows of one product are added up by product_id in stock_report, while the name, cost and minimum
// come from the first row met.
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

// The running totals as they were: plain running Decimal sums.
struct RevenueTotals {
  // Returns are kept as a separate growing sum and are not taken out of gross, since a shift row
  // answers both figures next to the net.
  Decimal gross;
  Decimal returns;
  std::int64_t sales_count = 0;
  std::int64_t returns_count = 0;
};

// Sends one event to either the gross or the returns side, never both. For 1 and 2 March of the
// test data, gross runs 100.50 + 49.50 + 10.00 + 140.50 = 300.50 with a count of 4, and returns
// end at 100.50 with a count of 1.
void add_revenue_event(RevenueTotals& totals, const Decimal& amount, bool is_return) {
  auto bump = [](std::int64_t& n) {
    // Incrementing a signed integer at its maximum is undefined behaviour, so a full counter ends
    // as the same error as a sum out of range.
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

// Goes below zero when more was returned than sold, as on a day that holds only returns.
Decimal net_of_returns(const RevenueTotals& totals) { return sub(totals.gross, totals.returns); }

// Read each time with_days builds a statement, so a change acts on the next query. It is a plain
// bool shared by all calls in the process, so switch it between reports and not while another
// thread runs one.
bool g_local_days = false;

// The statement as it stands, or with every date of a stored time read in local time.
std::string with_days(const char* sql) {
  // Works on a copy, so the shared statement constants keep their UTC form whatever the switch
  // says.
  std::string out = sql;
  if (!g_local_days) return out;
  for (const char* column : {"date(e.created_at)", "date(s.created_at)"}) {
    // Drops the closing parenthesis and appends the modifier, turning date(e.created_at) into
    // date(e.created_at, 'localtime'). Only these two exact spellings are matched; a date read
    // under another alias or with other spacing would stay in UTC.
    const std::string from = column, to = from.substr(0, from.size() - 1) + ", 'localtime')";
    // The search resumes behind the inserted text, so each occurrence is rewritten once.
    for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
      out.replace(at, from.size(), to);
  }
  return out;
}

// The cashier is bound twice, so a statement run through here must take its parameters in the
// order from, to, cashier, cashier.
db::Statement period_statement(db::Connection& conn, const char* sql, const std::string& from, const std::string& to,
                               const OptText& cashier_id) {
  auto st = conn.prepare(with_days(sql));
  st.bind_all(from, to, cashier_id, cashier_id);
  return st;
}
// Takes the caller's connection, which lets revenue_report read both periods and the payments on a
// single one. All rows are in memory before the fold starts.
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

// Takes no period and skips with_days, because stock is the sum of the whole journal and no day is
// compared.
std::vector<ProductStockRow> product_stock_rows(db::Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kProductStock);
  std::vector<ProductStockRow> rows;
  while (st.step())
    rows.push_back({st.text(0), st.text(1), st.opt_text(2), st.text(3), st.text(4), st.text(5), st.text(6)});
  return rows;
}

// Shares its name with the public function below and is told apart by its five arguments against
// seven. It applies neither the amount bounds nor the row limit; the caller does both while
// walking the rows.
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

// Counts accepted rows, not rows read.
constexpr std::size_t kHistoryLimit = 500;

std::string opt_text(const OptText& v) { return v ? *v : "null"; }

// An absent filter means no bound, while a present one must parse, even if it is an empty text.
std::optional<Decimal> parse_amount_filter(const OptText& text) {
  if (!text) return std::nullopt;
  auto d = Decimal::parse(*text);
  if (!d) throw AppError::validation("Invalid amount filter");
  return d;
}

// Signed running sums by key.
struct Sums {
  // A key met for the first time starts from a default Decimal, which is zero.
  std::map<std::string, Decimal> by_key;
  void add_to(const std::string& key, const Decimal& amount, bool is_return) {
    auto& sum = by_key[key];
    // Decimal sums carry their scale into the text: 100.50 sold and 100.50 returned leave "0.00",
    // not "0". The reports are compared as text, so this counts.
    sum = add(sum, is_return ? amount.negated() : amount);
  }
};

}  // namespace

void use_local_days(bool on) { g_local_days = on; }

Rows product_totals(db::Pool& pool, const std::string& from, const std::string& to, const OptText& cashier_id) {
  // Called for its checks alone: a bad period throws here before a connection is taken.
  read_period(from, to);
  auto conn = pool.acquire();
  Rows out;
  Sums qty, revenue;
  for (auto& row : product_events(*conn, from, to, cashier_id)) {
    qty.add_to(row.product_id, parse_report_decimal(row.quantity), row.is_return);
    revenue.add_to(row.product_id, parse_report_decimal(row.total), row.is_return);
    // emplace keeps the fields of the first row for a product; later rows only add to the two
    // sums.
    out.emplace(
        row.product_id,
        Fields{{"productName", row.product_name}, {"barcode", opt_text(row.barcode)}, {"unitName", row.unit_name}});
  }
  // Every key in out was also added to both sums in the loop above, so these lookups find real
  // totals and create no empty ones.
  for (auto& [id, fields] : out) {
    fields["totalQty"] = qty.by_key[id].to_string();
    fields["totalRevenue"] = revenue.by_key[id].to_string();
  }
  return out;
}

RevenueFacts revenue_report(db::Pool& pool, const std::string& from, const std::string& to, const OptText& cashier_id) {
  // The previous period has the same length and ends the day before this one begins: 2024-03-01 to
  // 2024-03-02 gives 2024-02-28 to 2024-02-29.
  const Period previous_days = previous_of(read_period(from, to));
  const std::string prev_from = timeutil::date_from_days(previous_days.first);
  const std::string prev_to = timeutil::date_from_days(previous_days.last);
  RevenueFacts facts;
  {
    // The enclosing block gives this connection back before product_totals acquires its own.
    // Without it one report would need two connections from the pool at once.
    auto conn = pool.acquire();
    RevenueTotals period;
    Sums by_cashier;
    std::map<std::string, RevenueTotals> by_shift;
    // One pass feeds three folds: the whole period, the net by cashier, and gross and returns by
    // shift. Each event is parsed once and counted in all three, so the parts add up to the
    // period's net.
    for (auto& row : revenue_events(*conn, from, to, cashier_id)) {
      Decimal amount = parse_report_decimal(row.total);
      add_revenue_event(period, amount, row.is_return);
      by_cashier.add_to(row.cashier_id, amount, row.is_return);
      facts.by_cashier.emplace(row.cashier_id, Fields{{"cashierName", row.cashier_name}});
      add_revenue_event(by_shift[row.shift_id], amount, row.is_return);
      facts.shifts.emplace(row.shift_id, Fields{{"cashierId", row.cashier_id},
                                                {"cashierName", row.cashier_name},
                                                {"openedAt", row.opened_at},
                                                {"closedAt", opt_text(row.closed_at)},
                                                {"status", row.status}});
    }
    // Both percentages below are shares of this net, so it has to wait until the loop has seen
    // every event.
    const Decimal net = net_of_returns(period);
    for (auto& [id, fields] : facts.by_cashier) {
      fields["amount"] = by_cashier.by_key[id].to_string();
      fields["percent"] = percent_of(by_cashier.by_key[id], net);
    }
    for (auto& [id, fields] : facts.shifts) {
      const RevenueTotals& t = by_shift[id];
      // Only sales count as receipts. A shift without returns shows its untouched zero as "0",
      // without decimals.
      fields["receiptsCount"] = std::to_string(t.sales_count);
      fields["grossRevenue"] = t.gross.to_string();
      fields["returnsTotal"] = t.returns.to_string();
      fields["netRevenue"] = net_of_returns(t).to_string();
    }

    // The same cashier filter applies here, so a cashier is compared with his own earlier days.
    RevenueTotals previous;
    for (auto& row : revenue_events(*conn, prev_from, prev_to, cashier_id))
      add_revenue_event(previous, parse_report_decimal(row.total), row.is_return);
    const Decimal previous_net = net_of_returns(previous);
    // A zero net leaves the comparison empty, since no percentage can be taken of it. That covers
    // a previous period without events and one whose returns cancel its sales exactly.
    if (!previous_net.is_zero()) {
      // With 200.00 now and 50 before, diff is 150.00 and the percentage 300.00.
      const Decimal diff = sub(net, previous_net);
      facts.comparison = Fields{{"previousFrom", prev_from},
                                {"previousTo", prev_to},
                                {"previousTotal", previous_net.to_string()},
                                {"diff", diff.to_string()},
                                {"percent", percent_of(diff, previous_net)}};
    }

    // Methods are keyed by name, as the answer names them; two methods of one name would sum apart there.
    Sums by_method;
    for (auto& row : payment_events(*conn, from, to, cashier_id))
      by_method.add_to(row.name, parse_report_decimal(row.amount), row.is_return);
    for (const auto& [name, amount] : by_method.by_key)
      facts.by_method[name] = {{"amount", amount.to_string()}, {"percent", percent_of(amount, net)}};

    // Stays "0" when the period has no sale, even if returns make the net negative.
    std::string average = "0";
    if (period.sales_count >= 1) {
      // Returns lower the amount but not the divisor: 200.00 over 4 sales gives 50.00.
      auto q = net.checked_div(Decimal::from_int(period.sales_count));
      if (!q) throw report_amount_overflow();
      average = q->to_string();
    }
    facts.totals = {{"total", net.to_string()},
                    {"grossTotal", period.gross.to_string()},
                    {"returnsTotal", period.returns.to_string()},
                    {"salesCount", std::to_string(period.sales_count)},
                    {"returnsCount", std::to_string(period.returns_count)},
                    {"averageCheck", average},
                    {"periodFrom", from},
                    {"periodTo", to}};
  }
  facts.products = product_totals(pool, from, to, cashier_id);
  return facts;
}

Rows revenue_chart(db::Pool& pool, const std::string& from, const std::string& to, const std::string& group_by,
                   const OptText& cashier_id) {
  read_period(from, to);
  // Checked after the period, so a request with a bad date and a bad grouping is answered for its
  // date. The match is exact, including case and blanks.
  if (group_by != "day" && group_by != "month") throw AppError::validation("group_by must be 'day' or 'month'");
  Sums sums;
  auto conn = pool.acquire();
  // A month key is the first seven characters of the day, 2024-03 from 2024-03-01. Days without
  // events get no key and so no zero row.
  for (auto& row : revenue_events(*conn, from, to, cashier_id))
    sums.add_to(group_by == "month" ? row.period.substr(0, 7) : row.period, parse_report_decimal(row.total),
                row.is_return);
  Rows out;
  for (const auto& [key, sum] : sums.by_key) out[key] = {{"revenue", sum.to_string()}};
  return out;
}

Rows stock_report(db::Pool& pool) {
  Rows out;
  Sums qty;
  for (auto& row : product_stock_rows(pool)) {
    // Journal quantities carry their own sign, so nothing is negated here: 10, -2.5 and 0.5 make
    // 8.0.
    qty.add_to(row.product_id, parse_report_decimal(row.quantity), false);
    out.emplace(row.product_id, Fields{{"productName", row.product_name},
                                       {"barcode", opt_text(row.barcode)},
                                       {"unitName", row.unit_name},
                                       {"avgCost", row.avg_cost},
                                       {"minStock", row.min_stock}});
  }
  for (auto& [id, fields] : out) {
    const Decimal& q = qty.by_key[id];
    fields["quantity"] = q.to_string();
    // The average cost is parsed for every product, even one with no stock, so an unreadable cost
    // always fails the report.
    fields["stockValue"] = mul(q, parse_report_decimal(fields["avgCost"])).to_string();
    // The order matters: the minimum is parsed only for a quantity above zero, so an unreadable
    // minimum does no harm to a product that is out of stock. A quantity equal to its minimum is
    // low.
    fields["status"] = q <= Decimal()                                  ? "out_of_stock"
                       : q <= parse_report_decimal(fields["minStock"]) ? "low_stock"
                                                                       : "in_stock";
  }
  return out;
}

std::vector<Fields> sales_history(db::Pool& pool, const std::string& from, const std::string& to,
                                  const OptText& cashier_id, const OptText& payment_method_id,
                                  const OptText& amount_min, const OptText& amount_max) {
  read_period(from, to);
  auto min = parse_amount_filter(amount_min);
  auto max = parse_amount_filter(amount_max);
  // Equal bounds are allowed and select a single amount.
  if (min && max && *min > *max) throw AppError::validation("Minimum amount exceeds maximum");
  std::vector<Fields> out;
  for (auto& row : sales_history(pool, from, to, cashier_id, payment_method_id)) {
    // Must stay ahead of the parse. Once 500 rows are accepted, an unreadable total further down
    // is never looked at, and the report succeeds.
    if (out.size() >= kHistoryLimit) break;
    Decimal total = parse_report_decimal(row.total);
    // Both bounds are inclusive and compare by value, so 140.50 passes a maximum of 140.500. A row
    // skipped here does not use up the limit.
    if ((min && total < *min) || (max && total > *max)) continue;
    out.push_back({{"id", row.id},
                   {"createdAt", row.created_at},
                   {"total", row.total},
                   {"cashierId", row.cashier_id},
                   {"cashierName", row.cashier_name},
                   {"hasReturn", row.has_return ? "true" : "false"},
                   {"status", row.status}});
  }
  return out;
}

}  // namespace varno::reports::reference
