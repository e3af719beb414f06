// The reports as they were computed before their sums moved into SQL (reference.cpp), answered as facts:
// keyed rows of field texts, not the commands' records. equality.cpp reads the commands' answers into the
// same facts and checks their order against the rules, so no sorting or shaping is written twice.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/pool.h"

namespace varno::reports::reference {

// A row's fields: name → text (a number in its JSON text, null as "null").
using Fields = std::map<std::string, std::string>;
// Rows by their key: an id, a payment method's name or a chart period.
using Rows = std::map<std::string, Fields>;

struct RevenueFacts {
  Fields totals;  // total, grossTotal, returnsTotal, salesCount, returnsCount, averageCheck, periodFrom, periodTo
  std::optional<Fields> comparison;
  Rows by_method;   // by paymentMethodName
  Rows by_cashier;  // by cashierId
  Rows shifts;      // by shiftId
  Rows products;    // by productId, every product of the period (the command answers the best 500)
};

// While on, the reference reads the day of a stored time in the process's local zone (SQLite's 'localtime'
// modifier over the C library's tzdata) instead of UTC. Off at first.
void use_local_days(bool on);

// Each throws the AppError the command must answer instead.
RevenueFacts revenue_report(db::Pool& pool, const std::string& from, const std::string& to,
                            const std::optional<std::string>& cashier_id);
Rows product_totals(db::Pool& pool, const std::string& from, const std::string& to,
                    const std::optional<std::string>& cashier_id);
Rows revenue_chart(db::Pool& pool, const std::string& from, const std::string& to, const std::string& group_by,
                   const std::optional<std::string>& cashier_id);
Rows stock_report(db::Pool& pool);
// Newest first, as the old statement ordered them; at most 500 after the amount bounds.
std::vector<Fields> sales_history(db::Pool& pool, const std::string& from, const std::string& to,
                                  const std::optional<std::string>& cashier_id,
                                  const std::optional<std::string>& payment_method_id,
                                  const std::optional<std::string>& amount_min,
                                  const std::optional<std::string>& amount_max);

}  // namespace varno::reports::reference
