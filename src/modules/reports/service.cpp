// Report services: fold the statements' grouped rows into ordered maps, then build the records in their key order.
#include "modules/reports/service.h"

#include <algorithm>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "modules/reports/foundations.h"
#include "modules/reports/queries.h"

namespace varno::reports::service {

namespace {

// Report builders that turn query rows into JSON answers. Amount texts are parsed to Decimal,
// summed in maps keyed by id or period, then copied out as pointers or rows and sorted for
// display, except the chart, which keeps its map order, and the sales history, which passes on the
// statement's rows in the order they came. The sorts are stable over id order, so ties come out
// the same way on each run. The sorted lists point into the maps and vectors that hold the sums,
// so those containers must stay alive and unchanged until the JSON is built.
constexpr std::size_t kProductsLimit = 500;
// Handed to the history statement as its row limit, whereas the products limit above is applied
// here, after sorting.
constexpr std::int64_t kHistoryLimit = 500;

// An absent text becomes JSON null, so the key is still present in the record.
Json opt_json(const OptText& v) { return v ? Json(*v) : Json(nullptr); }

// Running sum for one cashier or one payment method. The name comes from the first row seen for
// the id; total holds nothing useful until the revenue report fills it after its last row.
struct NamedSum {
  std::string name;
  db::DecimalSum amount;
  Decimal total;  // amount's result, once every row is in
};

// One shift's own copy of its first row plus its sums, so the map does not depend on the event
// rows staying alive.
struct ShiftSum {
  queries::ShiftEventsRow first;  // the shift's columns, from its first row
  RevenueTotals totals;
};

// No filter text gives nullopt, meaning no bound; a text that is not a decimal is refused as a
// validation error instead of being ignored.
std::optional<Decimal> parse_amount_filter(const OptText& text) {
  if (!text) return std::nullopt;
  auto d = Decimal::parse(*text);
  if (!d) throw AppError::validation("Invalid amount filter");
  return d;
}

// A period's products list from its product rows: summed per product, the best revenue first, cut at 500.
Json fold_product_totals(const std::vector<queries::ProductEventsRow>& rows, const std::string& from,
                         const std::string& to) {
  // The pointer refers to an element of the caller's rows, which must outlive the fold. Name,
  // barcode and unit are taken from that element; later rows of the same product add only to the
  // sums.
  struct Entry {
    const queries::ProductEventsRow* first;
    db::DecimalSum qty_sum, revenue_sum;
    Decimal revenue;
  };
  std::map<std::string, Entry> sums;
  for (const auto& row : rows) {
    Decimal qty = parse_report_decimal(row.quantity);
    Decimal amount = parse_report_decimal(row.total);
    auto it = sums.find(row.product_id);
    // The first row of a product creates its entry with empty sums; the row itself is then added
    // below like the others.
    if (it == sums.end()) it = sums.emplace(row.product_id, Entry{&row, {}, {}, {}}).first;
    add_signed(it->second.qty_sum, qty, row.is_return);
    add_signed(it->second.revenue_sum, amount, row.is_return);
  }
  // Each sum is resolved once here, so the sort below compares ready decimals and must not run
  // before this loop.
  for (auto& [id, e] : sums) e.revenue = e.revenue_sum.result();
  std::vector<const Entry*> order;
  order.reserve(sums.size());
  for (const auto& [id, e] : sums) order.push_back(&e);
  // Map order is product id order, so a stable sort by revenue leaves ties by id.
  std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->revenue > b->revenue; });
  // Counts the products before the cut, so the logged number can exceed the 500 returned.
  log::debug(kServiceTarget, "[FIX:reports] Exact product totals calculated",
             {{"from", from}, {"to", to}, {"products", sums.size()}});
  Json out = Json::array();
  // With 620 products the loop stops after index 499; with 12 it stops at the end of the list.
  for (std::size_t i = 0; i < order.size() && i < kProductsLimit; ++i) {
    const Entry& e = *order[i];
    out.push_back({{"productId", e.first->product_id},
                   {"productName", e.first->product_name},
                   {"barcode", opt_json(e.first->barcode)},
                   {"unitName", e.first->unit_name},
                   {"totalQty", e.qty_sum.result().to_string()},
                   {"totalRevenue", e.revenue.to_string()}});
  }
  return out;
}

}  // namespace

// The row vector is a temporary that lives until the whole return expression is done, which keeps
// the row pointers inside the fold valid.
Json product_totals(db::Pool& pool, const std::string& from, const std::string& to, const OptText& cashier_id) {
  auto conn = pool.acquire();
  const Period period = read_period(from, to);
  return fold_product_totals(read_report_rows([&] { return queries::product_events(*conn, period, cashier_id); }), from,
                             to);
}

// Runs three reads on one connection: the period's shift events, the previous period's, then the
// payments and products. The first read also collects sale ids that the third one needs, so their
// order is fixed. The net of the first read is the base for the percentages, the comparison and
// the average.
Json build_revenue_report(db::Pool& pool, const std::string& from, const std::string& to, const OptText& cashier_id) {
  log::debug(kServiceTarget, "[FIX:reports] Reading revenue events",
             {{"from", from}, {"to", to}, {"cashier_id", log::debug_form(cashier_id)}});
  auto conn = pool.acquire();
  const Period period_days = read_period(from, to);
  // The comparison range is derived from the requested days; its two dates are turned back to text
  // for the answer.
  const Period previous_days = previous_of(period_days);
  const std::string prev_from = timeutil::date_from_days(previous_days.first);
  const std::string prev_to = timeutil::date_from_days(previous_days.last);

  RevenueTotals period;
  std::map<std::string, NamedSum> by_cashier;
  std::map<std::string, ShiftSum> by_shift;
  // Passed by address to the first shift_events call and read by sale_parts_events further down.
  // The call for the previous period leaves it out, so the ids stay those of the requested period.
  queries::SaleIds sale_ids;
  // Each event row goes into three places in one pass: the period totals, its cashier's sum and
  // its shift's totals.
  for (auto& row : read_report_rows([&] { return queries::shift_events(*conn, period_days, cashier_id, &sale_ids); })) {
    Decimal amount = parse_report_decimal(row.total);
    add_revenue_event(period, amount, row.is_return, row.count);
    auto c = by_cashier.find(row.cashier_id);
    if (c == by_cashier.end()) c = by_cashier.emplace(row.cashier_id, NamedSum{row.cashier_name, {}, {}}).first;
    add_signed(c->second.amount, amount, row.is_return);
    auto s = by_shift.find(row.shift_id);
    if (s == by_shift.end()) s = by_shift.emplace(row.shift_id, ShiftSum{row, RevenueTotals{}}).first;
    add_revenue_event(s->second.totals, amount, row.is_return, row.count);
  }
  Decimal net = net_of_returns(period);

  RevenueTotals previous;
  for (auto& row : read_report_rows([&] { return queries::shift_events(*conn, previous_days, cashier_id); }))
    add_revenue_event(previous, parse_report_decimal(row.total), row.is_return, row.count);
  Decimal previous_net = net_of_returns(previous);
  // Stays null when the previous net is zero, because the percentage would have no base. That
  // covers an empty previous period and also one whose returns cancel its sales. With a net of 120
  // against 100, diff is 20 and the percentage is taken of 100.
  Json comparison = nullptr;
  if (!previous_net.is_zero()) {
    Decimal diff = sub(net, previous_net);
    comparison = Json{{"previousFrom", prev_from},
                      {"previousTo", prev_to},
                      {"previousTotal", previous_net.to_string()},
                      {"diff", diff.to_string()},
                      {"percent", percent_of(diff, previous_net)}};
  }

  // The payments and the products of the period come from one statement; the products are folded below.
  auto parts = read_report_rows([&] { return queries::sale_parts_events(*conn, period_days, cashier_id, sale_ids); });
  // Keyed by method id, so two methods that share a name stay separate entries.
  std::map<std::string, NamedSum> by_method;
  for (auto& row : parts.methods) {
    Decimal amount = parse_report_decimal(row.amount);
    auto m = by_method.find(row.method_id);
    if (m == by_method.end()) m = by_method.emplace(row.method_id, NamedSum{row.name, {}, {}}).first;
    add_signed(m->second.amount, amount, row.is_return);
  }
  // Resolves the totals of both maps before the lists below sort on them or print them.
  for (auto* sums : {&by_cashier, &by_method})
    for (auto& [id, named] : *sums) named.total = named.amount.result();

  std::vector<const NamedSum*> methods;
  for (const auto& [id, m] : by_method) methods.push_back(&m);
  // Payment methods are listed by name, not by amount; equal names keep their id order.
  std::stable_sort(methods.begin(), methods.end(),
                   [](const NamedSum* a, const NamedSum* b) { return text_less(a->name, b->name); });
  Json by_payment = Json::array();
  for (const NamedSum* m : methods)
    by_payment.push_back(
        {{"paymentMethodName", m->name}, {"amount", m->total.to_string()}, {"percent", percent_of(m->total, net)}});

  // NamedSum does not hold its id, so the map key travels beside it as a pointer.
  std::vector<std::pair<const std::string*, const NamedSum*>> cashiers;
  for (const auto& [id, c] : by_cashier) cashiers.emplace_back(&id, &c);
  // Highest total first; cashiers with equal totals stay in id order.
  std::stable_sort(cashiers.begin(), cashiers.end(),
                   [](const auto& a, const auto& b) { return a.second->total > b.second->total; });
  Json by_cashier_json = Json::array();
  for (const auto& [id, c] : cashiers)
    by_cashier_json.push_back({{"cashierId", *id},
                               {"cashierName", c->name},
                               {"amount", c->total.to_string()},
                               {"percent", percent_of(c->total, net)}});

  std::vector<const ShiftSum*> shifts;
  for (const auto& [id, s] : by_shift) shifts.push_back(&s);
  // The arguments are swapped to get descending order: the shift opened last comes first, and
  // equal opening times stay in shift id order.
  std::stable_sort(shifts.begin(), shifts.end(), [](const ShiftSum* a, const ShiftSum* b) {
    return text_less(b->first.opened_at, a->first.opened_at);
  });
  Json shifts_json = Json::array();
  for (const ShiftSum* s : shifts) {
    // The descriptive columns come from the shift's first row, the figures from its accumulated
    // totals.
    const auto& r = s->first;
    shifts_json.push_back({{"shiftId", r.shift_id},
                           {"cashierId", r.cashier_id},
                           {"cashierName", r.cashier_name},
                           {"openedAt", r.opened_at},
                           {"closedAt", opt_json(r.closed_at)},
                           {"status", r.status},
                           {"receiptsCount", s->totals.sales_count},
                           {"grossRevenue", s->totals.gross.result().to_string()},
                           {"returnsTotal", s->totals.returns.result().to_string()},
                           {"netRevenue", net_of_returns(s->totals).to_string()}});
  }

  // The two dates serve only the fold's log entry; the rows were already limited by the statement.
  Json products = fold_product_totals(parts.products, from, to);
  log::debug(kServiceTarget, "[FIX:reports] Exact revenue calculated",
             {{"net", net.to_string()}, {"sales", period.sales_count}, {"refunds", period.returns_count}});

  // Net revenue divided by the number of sales, so returns lower the average without adding to the
  // divisor: a net of 240 over 3 sales gives 80. With no sales the text stays "0" and the division
  // is skipped; a quotient that cannot be represented raises the overflow error.
  std::string average = "0";
  if (period.sales_count >= 1) {
    auto q = net.checked_div(Decimal::from_int(period.sales_count));
    if (!q) throw report_amount_overflow();
    average = q->to_string();
  }
  return Json{{"total", net.to_string()},
              {"grossTotal", period.gross.result().to_string()},
              {"returnsTotal", period.returns.result().to_string()},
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

// Dates and grouping are checked before a connection is taken, so a refused request does not
// occupy one.
Json revenue_chart(db::Pool& pool, const std::string& from, const std::string& to, const std::string& group_by,
                   const OptText& cashier_id) {
  const Period period = read_period(from, to);
  // The match is exact and case-sensitive. Once past it only two values remain, which is why the
  // query below can take the grouping as a plain month-or-not flag.
  if (group_by != "day" && group_by != "month") {
    log::warn(kServiceTarget, "[FIX:reports] Invalid grouping", {{"group_by", group_by}});
    throw AppError::validation("group_by must be 'day' or 'month'");
  }
  // Keyed by the period text, so the points come out in ascending text order. A period appears
  // only if some row names it; gaps are not filled with zeros.
  std::map<std::string, db::DecimalSum> sums;
  {
    // The inner block ends the connection's scope before the log entry and the JSON are made.
    auto conn = pool.acquire();
    for (auto& row :
         read_report_rows([&] { return queries::period_events(*conn, period, group_by == "month", cashier_id); }))
      add_signed(sums[row.period], parse_report_decimal(row.total), row.is_return);
  }
  log::debug(kServiceTarget, "[FIX:reports] Exact chart calculated",
             {{"from", from}, {"to", to}, {"group_by", group_by}, {"points", sums.size()}});
  Json out = Json::array();
  for (const auto& [key, sum] : sums) out.push_back({{"period", key}, {"revenue", sum.result().to_string()}});
  return out;
}

cmd::ArrayText stock_report(db::Pool& pool) {
  struct Entry {
    queries::ProductStockRow first;
    Decimal qty;
  };
  // One row per product, in id order, its journal already summed.
  std::vector<Entry> acc;
  for (auto& row : read_report_rows([&] { return queries::product_stock(pool); })) {
    // Parsed before the row is moved into acc on the next line; afterwards its texts must no
    // longer be read from row.
    Decimal qty = parse_report_decimal(row.quantity);
    acc.push_back({std::move(row), qty});
  }
  struct Row {
    // Points into acc, which is complete by now. Adding to acc after this could reallocate it and
    // leave these pointers dangling.
    const Entry* e;
    std::string value, status;
  };
  std::vector<Row> rows;
  rows.reserve(acc.size());
  for (const auto& e : acc) {
    Decimal cost = parse_report_decimal(e.first.avg_cost);
    // Quantity times average cost: 3 units at 2.5 are worth 7.5. A negative quantity is not
    // clamped.
    Decimal value = mul(e.qty, cost);
    std::string status;
    // Zero and negative quantities both count as out of stock, and the minimum is not even parsed
    // for them. Otherwise the minimum itself is still low: with a minimum of 5, a quantity of 5 is
    // low_stock and 6 is in_stock.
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
  log::debug(kServiceTarget, "[FIX:reports] Exact stock values calculated", {{"products", rows.size()}});
  cmd::ArrayText out;
  for (const auto& r : rows) {
    const auto& p = r.e->first;
    // Quantity and stock value are printed from decimals, while the average cost and the minimum
    // go out as the texts the row holds.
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
  const Period period = read_period(from, to);
  auto min = parse_amount_filter(amount_min);
  auto max = parse_amount_filter(amount_max);
  // Checked only when both bounds are given; equal bounds are allowed and select a single amount.
  if (min && max && *min > *max) throw AppError::validation("Minimum amount exceeds maximum");
  Json out = Json::array();
  // The parsed bounds served only for the checks above; the statement receives the original texts,
  // together with the row limit.
  auto rows = read_report_rows([&] {
    return queries::sales_history(pool, period, cashier_id, payment_method_id, amount_min, amount_max, kHistoryLimit);
  });
  for (auto& row : rows) {
    // The statement applied the bounds; a total it could not read is refused here, where the walk meets it.
    parse_report_decimal(row.total);
    out.push_back({{"id", row.id},
                   {"createdAt", row.created_at},
                   {"total", row.total},
                   {"cashierId", row.cashier_id},
                   {"cashierName", row.cashier_name},
                   {"hasReturn", row.has_return},
                   {"status", row.status},
                   {"shiftStatus", row.shift_status}});
  }
  log::debug(kServiceTarget, "[FIX:reports] Exact history filters applied",
             {{"from", from}, {"to", to}, {"rows", out.size()}});
  return out;
}

}  // namespace varno::reports::service
