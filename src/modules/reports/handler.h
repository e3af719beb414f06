// The report commands' entries: the reports access check, the handler's log lines, the service's report.
// Registered by commands.cpp, which reads their arguments.
#pragma once

#include <optional>
#include <string>

#include "cmd/command.h"

namespace varno::reports::handler {

using OptText = std::optional<std::string>;

cmd::Result get_revenue_report(const cmd::Context& ctx, const std::string& from, const std::string& to,
                               const OptText& cashier_id);
cmd::Result get_revenue_chart(const cmd::Context& ctx, const std::string& from, const std::string& to,
                              const std::string& group_by, const OptText& cashier_id);
cmd::Result get_products_report(const cmd::Context& ctx, const std::string& from, const std::string& to,
                                const OptText& cashier_id);
cmd::Result get_stock_report(const cmd::Context& ctx);
cmd::Result list_sales_history(const cmd::Context& ctx, const std::string& from, const std::string& to,
                               const OptText& cashier_id, const OptText& payment_method_id, const OptText& amount_min,
                               const OptText& amount_max);

}  // namespace varno::reports::handler
