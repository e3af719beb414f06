// Rules every report shares: the period and its comparison period, exact sums whose overflow the user sees,
// the reading of stored decimal text, percentages, and the services' log target.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "core/decimal.h"
#include "core/time.h"
#include "db/decimal_functions.h"
#include "db/error.h"

namespace varno::reports {

inline constexpr const char* kServiceTarget = "varno_lib::modules::reports::service";

// Running totals of one period, or of one shift within a period.
struct RevenueTotals {
  db::DecimalSum gross;
  db::DecimalSum returns;
  std::int64_t sales_count = 0;
  std::int64_t returns_count = 0;
};

// A report period: whole local days of a zone (days since 1970-01-01, both ends included). A report day is
// the shop's calendar day, so a sale at 00:30 local time is on that day whatever the UTC date.
struct Period {
  std::int64_t first = 0, last = 0;
  std::shared_ptr<const timeutil::ZoneTable> zone;
};

// The period of two "YYYY-MM-DD" dates in the system's zone, each date read once. Throws Validation when a
// text is no such date or `to` is earlier than `from`.
Period read_period(std::string_view from, std::string_view to);
// The period of as many days that ends the day before `period` begins.
Period previous_of(const Period& period);
// Logs the overflow WARN and answers Validation "errors.amount_too_large".
AppError report_amount_overflow();
// `count` sales or returns whose totals come to `amount`.
void add_revenue_event(RevenueTotals& totals, const Decimal& amount, bool is_return, std::int64_t count = 1);
Decimal net_of_returns(const RevenueTotals& totals);
// Stored decimal text; failure logs ERROR and throws Database "Invalid stored decimal".
Decimal parse_report_decimal(std::string_view text);
// Adds `term` to `sum` (negated for a return); an overflow ends the report.
void add_signed(db::DecimalSum& sum, const Decimal& term, bool negate = false);

AppError report_error(const db::DecimalFunctionFailure& failure);

// Runs a report statement. A stored text that the decimal functions inside it could not read, or a sum of
// theirs beyond the range, ends the report with the error that reading the same rows here would give.
template <class F>
auto read_report_rows(F&& statement) -> decltype(statement()) {
  try {
    return statement();
  } catch (const db::DbError& e) {
    auto failure = db::decimal_function_failure(e);
    if (!failure) throw;
    throw report_error(*failure);
  }
}
// part / total * 100, unrounded; "0" when total is zero.
std::string percent_of(const Decimal& part, const Decimal& total);

// Checked arithmetic that ends the report on overflow.
Decimal add(const Decimal& a, const Decimal& b);
Decimal sub(const Decimal& a, const Decimal& b);
Decimal mul(const Decimal& a, const Decimal& b);

// Byte-wise order of UTF-8 text (std::string compares as unsigned char).
inline bool text_less(const std::string& a, const std::string& b) { return a < b; }

}  // namespace varno::reports
