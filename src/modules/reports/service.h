// The five reports, built from the query rows with exact sums. Each throws AppError.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cmd/result.h"
#include "db/pool.h"

namespace varno::reports::service {

using OptText = std::optional<std::string>;
using Json = nlohmann::ordered_json;

Json build_revenue_report(db::Pool& pool, const std::string& from, const std::string& to, const OptText& cashier_id);
// At most 500 rows, best revenue first; validates the dates itself.
Json product_totals(db::Pool& pool, const std::string& from, const std::string& to, const OptText& cashier_id);
Json revenue_chart(db::Pool& pool, const std::string& from, const std::string& to, const std::string& group_by,
                   const OptText& cashier_id);
// Every product, written as it is laid out (ten thousand rows on a large shop's file).
cmd::ArrayText stock_report(db::Pool& pool);
Json sales_history(db::Pool& pool, const std::string& from, const std::string& to, const OptText& cashier_id,
                   const OptText& payment_method_id, const OptText& amount_min, const OptText& amount_max);

}  // namespace varno::reports::service
