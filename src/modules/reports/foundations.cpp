// Report foundations.
#include "modules/reports/foundations.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/time.h"

namespace varno::reports {

namespace {
// The calendar's limits for comparison periods: far beyond any date a shop will ask for.
constexpr std::int64_t kMinDay = -95'746'000;  // about year -260000
}  // namespace

// `to` is parsed only when `from` was readable, and either failure gives the same message. Equal
// dates pass and make a period of one day.
Period read_period(std::string_view from, std::string_view to) {
  auto first = timeutil::days_from_date(from);
  auto last = first ? timeutil::days_from_date(to) : std::nullopt;
  if (!first || !last) throw AppError::validation("Date must use YYYY-MM-DD format");
  if (*last < *first) throw AppError::validation("to must be after from");
  return {*first, *last, timeutil::system_zone()};
}

// Both ends are inclusive, so last - first is one less than the number of days. For days 100 to
// 106 the result ends at 99 and starts at 99 - 6 = 93, again seven days.
Period previous_of(const Period& period) {
  std::int64_t prev_to = period.first - 1;
  std::int64_t prev_from = prev_to - (period.last - period.first);
  if (prev_from < kMinDay) throw AppError::validation("Date range is too large");
  return {prev_from, prev_to, period.zone};
}

// Returns the error instead of throwing it, so callers must write `throw`; the warning is logged
// as soon as it is built.
AppError report_amount_overflow() {
  log::warn(kServiceTarget, "[FIX:reports] Decimal arithmetic exceeded supported range");
  return AppError::validation("errors.amount_too_large");
}

Decimal add(const Decimal& a, const Decimal& b) {
  auto r = a.checked_add(b);
  if (!r) throw report_amount_overflow();
  return *r;
}

Decimal sub(const Decimal& a, const Decimal& b) {
  auto r = a.checked_sub(b);
  if (!r) throw report_amount_overflow();
  return *r;
}

Decimal mul(const Decimal& a, const Decimal& b) {
  auto r = a.checked_mul(b);
  if (!r) throw report_amount_overflow();
  return *r;
}

void add_signed(db::DecimalSum& sum, const Decimal& term, bool negate) {
  if (!sum.add(negate ? term.negated() : term)) throw report_amount_overflow();
}

// The amount is added before the counter, so a counter overflow leaves the totals half updated and
// they must be discarded.
void add_revenue_event(RevenueTotals& totals, const Decimal& amount, bool is_return, std::int64_t count) {
  auto bump = [count](std::int64_t& n) {
    // Tests the room left before adding, since signed overflow is undefined in C++. This relies on
    // `count` not being negative.
    if (n > INT64_MAX - count) throw report_amount_overflow();
    n += count;
  };
  if (is_return) {
    add_signed(totals.returns, amount);
    bump(totals.returns_count);
  } else {
    add_signed(totals.gross, amount);
    bump(totals.sales_count);
  }
}

// Goes below zero when returns exceed sales: gross 100 with returns 130 gives -30.
Decimal net_of_returns(const RevenueTotals& totals) { return sub(totals.gross.result(), totals.returns.result()); }

namespace {
// The parser's reason goes only to the log; the caller gets a fixed text.
AppError invalid_stored_decimal(const std::string& reason) {
  log::error(kServiceTarget, "[FIX:reports] Invalid stored decimal", {{"error", reason}});
  return AppError::database("Invalid stored decimal");
}
}  // namespace

Decimal parse_report_decimal(std::string_view text) {
  std::string error;
  auto d = Decimal::parse(text, error);
  if (!d) throw invalid_stored_decimal(error);
  return *d;
}

AppError report_error(const db::DecimalFunctionFailure& failure) {
  if (failure.kind == db::DecimalFunctionFailure::Kind::Overflow) return report_amount_overflow();
  return invalid_stored_decimal(failure.reason);
}

// Dividing first keeps a large part from overflowing on the multiplication by 100: 1 of 4 becomes
// 0.25, then 25. The zero test must precede the division.
std::string percent_of(const Decimal& part, const Decimal& total) {
  if (total.is_zero()) return "0";
  auto q = part.checked_div(total);
  if (!q) throw report_amount_overflow();
  return mul(*q, Decimal::from_int(100)).to_string();
}

}  // namespace varno::reports
