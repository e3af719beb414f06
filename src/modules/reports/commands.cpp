// The report commands: arguments, the reports access check, the handler's log lines.
#include "modules/reports/commands.h"

#include <fmt/format.h>

#include "core/log.h"
#include "modules/reports/foundations.h"
#include "modules/reports/service.h"
#include "modules/session/checks.h"

namespace varno::reports {

namespace {
using session::require_reports_access;
}

void register_commands(cmd::Registry& r) {
  r.add("get_revenue_report", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) -> cmd::Result {
    auto from = a.text("from");
    auto to = a.text("to");
    auto cashier = a.opt_text("cashierId");
    require_reports_access(ctx.sess(), ctx.pool());
    log::debug(kHandlerTarget, fmt::format("[reports::handler] get_revenue_report from={} to={} cashier_id={}", from,
                                           to, log::debug_form(cashier)));
    auto report = service::build_revenue_report(ctx.pool(), from, to, cashier);
    log::debug(kHandlerTarget, fmt::format("[reports::handler] get_revenue_report result total={} methods={}",
                                           report["total"].get<std::string>(), report["byPaymentMethod"].size()));
    return report;
  });

  r.add("get_revenue_chart", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) -> cmd::Result {
    auto from = a.text("from");
    auto to = a.text("to");
    auto group_by = a.text("groupBy");
    auto cashier = a.opt_text("cashierId");
    require_reports_access(ctx.sess(), ctx.pool());
    log::debug(kHandlerTarget,
               fmt::format("[reports::handler] get_revenue_chart from={} to={} group_by={} cashier_id={}", from, to,
                           group_by, log::debug_form(cashier)));
    auto points = service::revenue_chart(ctx.pool(), from, to, group_by, cashier);
    log::debug(kHandlerTarget, fmt::format("[reports::handler] get_revenue_chart result points={}", points.size()));
    return points;
  });

  r.add("get_products_report", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) -> cmd::Result {
    auto from = a.text("from");
    auto to = a.text("to");
    auto cashier = a.opt_text("cashierId");
    require_reports_access(ctx.sess(), ctx.pool());
    log::debug(kHandlerTarget, fmt::format("[reports::handler] get_products_report from={} to={} cashier_id={}", from,
                                           to, log::debug_form(cashier)));
    cmd::Result rows;
    {
      auto conn = ctx.pool().acquire();
      rows = service::product_totals(*conn, from, to, cashier);
    }
    log::debug(kHandlerTarget, fmt::format("[reports::handler] get_products_report result rows={}", rows.size()));
    return rows;
  });

  r.add("get_stock_report", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args&) -> cmd::Result {
    require_reports_access(ctx.sess(), ctx.pool());
    log::debug(kHandlerTarget, "[reports::handler] get_stock_report");
    return service::stock_report(ctx.pool());
  });

  r.add("list_sales_history", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) -> cmd::Result {
    auto from = a.text("from");
    auto to = a.text("to");
    auto cashier = a.opt_text("cashierId");
    auto method = a.opt_text("paymentMethodId");
    auto min = a.opt_text("amountMin");
    auto max = a.opt_text("amountMax");
    require_reports_access(ctx.sess(), ctx.pool());
    log::debug(kHandlerTarget, fmt::format("[reports::handler] list_sales_history from={} to={} cashier={} pm={}", from,
                                           to, log::debug_form(cashier), log::debug_form(method)));
    return service::sales_history(ctx.pool(), from, to, cashier, method, min, max);
  });
}

}  // namespace varno::reports
