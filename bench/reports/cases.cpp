// The report cases and their old statements. Benchmark code only.
#include "reports/cases.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "../tests/reports/old_statements.h"
#include "core/time.h"
#include "db/sqlite.h"
#include "modules/reports/foundations.h"

namespace varno::bench::reports {

using nlohmann::json;

// The day with the most sales among those from 29 days before the range's end onwards, which makes
// 30 days with the end itself: for an end of 2025-03-30 the search starts at 2025-03-01. Of
// equally busy days the later one wins, and without sales the end date is answered. The end must
// be a readable date, as the parsed value is used unchecked.
std::string busy_day_near_end(varno::db::Pool& pool, const Range& all) {
  auto conn = pool.acquire();
  auto st = conn->prepare(
      "SELECT date(created_at) AS day FROM sales WHERE created_at >= ? "
      "GROUP BY day ORDER BY COUNT(*) DESC, day DESC LIMIT 1");
  st.bind(1, varno::timeutil::date_from_days(*varno::timeutil::days_from_date(all.to) - 29));
  if (!st.step()) return all.to;
  return st.text(0);
}

// The latest calendar year that has ended by the range's last day, if the range reaches back to
// its January 1; otherwise the last 365 days, cut at the range's start. A range of 2023-05-10 to
// 2025-06-30 gives all of 2024; one starting 2024-03-01 gives 2024-07-01 to 2025-06-30. Dates
// compare as text, which works because they are year first and zero-padded.
Range last_year(const Range& all) {
  int year = std::atoi(all.to.substr(0, 4).c_str());
  if (all.to.substr(5) != "12-31") --year;
  Range calendar{fmt::format("{:04}-01-01", year), fmt::format("{:04}-12-31", year)};
  if (calendar.from >= all.from) return calendar;
  std::string from = varno::timeutil::date_from_days(*varno::timeutil::days_from_date(all.to) - 364);
  return {std::max(from, all.from), all.to};
}

// Five cases for each range and a single stock case at the end, which takes no dates: two ranges
// give 11.
std::vector<Case> make_cases(const std::vector<std::pair<std::string, Range>>& ranges) {
  std::vector<Case> cases;
  for (const auto& [name, r] : ranges) {
    json dated = {{"from", r.from}, {"to", r.to}};
    json by_day = dated, by_month = dated;
    by_day["groupBy"] = "day";
    by_month["groupBy"] = "month";
    cases.push_back({"get_revenue_report", "-", name, r, dated});
    cases.push_back({"get_revenue_chart", "groupBy day", name, r, by_day});
    cases.push_back({"get_revenue_chart", "groupBy month", name, r, by_month});
    cases.push_back({"get_products_report", "-", name, r, dated});
    cases.push_back({"list_sales_history", "-", name, r, dated});
  }
  cases.push_back({"get_stock_report", "-", "-", {}, json::object()});
  return cases;
}

namespace {

// Quotes text as an SQL string, doubling inner quotes: O'Neil becomes 'O''Neil'.
std::string literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// Parameters are held as SQL text, so dates come quoted while NULL stays a bare word. A command
// that matches none of the names falls through to the stock statement.
std::vector<Executed> old_statements(const Case& c) {
  const std::string from = literal(c.range.from), to = literal(c.range.to);
  auto period = [](const char* sql, const std::string& a, const std::string& b) {
    return Executed{sql, {a, b, "NULL", "NULL"}, 0, 0};
  };
  namespace old = varno::reports::reference;
  if (c.command == "get_revenue_report") {
    // The revenue report also needs the period before the chosen one, so its revenue statement is
    // listed twice with different dates.
    const auto previous = varno::reports::previous_of(varno::reports::read_period(c.range.from, c.range.to));
    const std::string pf = varno::timeutil::date_from_days(previous.first);
    const std::string pt = varno::timeutil::date_from_days(previous.last);
    return {period(old::kRevenueEvents, from, to), period(old::kRevenueEvents, literal(pf), literal(pt)),
            period(old::kPaymentEvents, from, to), period(old::kProductEvents, from, to)};
  }
  if (c.command == "get_revenue_chart") return {period(old::kRevenueEvents, from, to)};
  if (c.command == "get_products_report") return {period(old::kProductEvents, from, to)};
  if (c.command == "list_sales_history")
    return {Executed{old::kSalesHistory, {from, to, "NULL", "NULL", "NULL", "NULL"}, 0, 0}};
  return {Executed{old::kProductStock, {}, 0, 0}};
}

}  // namespace varno::bench::reports
