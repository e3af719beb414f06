// The reports as they were computed before their sums moved into SQL (reference.cpp): the answers the
// rewritten commands must still give.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/pool.h"

namespace varno::reports::reference {

using Json = nlohmann::ordered_json;

// While on, the reference reads the day of a stored time in the process's local zone (SQLite's 'localtime'
// modifier over the C library's tzdata) instead of UTC. Off at first.
void use_local_days(bool on);

Json build_revenue_report(db::Pool& pool, const std::string& from, const std::string& to,
                          const std::optional<std::string>& cashier_id);
Json product_totals(db::Connection& conn, const std::string& from, const std::string& to,
                    const std::optional<std::string>& cashier_id);
Json revenue_chart(db::Pool& pool, const std::string& from, const std::string& to, const std::string& group_by,
                   const std::optional<std::string>& cashier_id);
Json stock_report(db::Pool& pool);
Json sales_history(db::Pool& pool, const std::string& from, const std::string& to,
                   const std::optional<std::string>& cashier_id, const std::optional<std::string>& payment_method_id,
                   const std::optional<std::string>& amount_min, const std::optional<std::string>& amount_max);

}  // namespace varno::reports::reference
