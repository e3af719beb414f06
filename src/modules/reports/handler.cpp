// The report command entries: each checks reports access before it logs or reads anything.
#include "modules/reports/handler.h"

#include <fmt/format.h>

#include "core/log.h"
#include "modules/reports/service.h"
#include "modules/session/checks.h"

namespace varno::reports::handler {

namespace {
// Sits between the command table and the report service. Each entry makes a single service call on
// the context's pool and returns its answer, leaving the filters as the text they arrived in.
// Debug lines record the request, and for some commands also the size of the answer. Exceptions
// are not caught here, so a request line without its result line can mean that the service threw.
constexpr const char* kHandlerTarget = "varno_lib::modules::reports::handler";

using session::require_reports_access;
}  // namespace

cmd::Result get_revenue_report(const cmd::Context& ctx, const std::string& from, const std::string& to,
                               const OptText& cashier_id) {
  require_reports_access(ctx.sess(), ctx.pool());
  log::debug(kHandlerTarget, fmt::format("[reports::handler] get_revenue_report from={} to={} cashier_id={}", from, to,
                                         log::debug_form(cashier_id)));
  auto report = service::build_revenue_report(ctx.pool(), from, to, cashier_id);
  // The log text is built before log::debug is entered, so these lookups run whatever the log
  // level. "total" must therefore remain a JSON string: get<std::string>() throws on a number,
  // which would fail the command after the report was already built.
  log::debug(kHandlerTarget, fmt::format("[reports::handler] get_revenue_report result total={} methods={}",
                                         report["total"].get<std::string>(), report["byPaymentMethod"].size()));
  return report;
}

cmd::Result get_revenue_chart(const cmd::Context& ctx, const std::string& from, const std::string& to,
                              const std::string& group_by, const OptText& cashier_id) {
  require_reports_access(ctx.sess(), ctx.pool());
  log::debug(kHandlerTarget, fmt::format("[reports::handler] get_revenue_chart from={} to={} group_by={} cashier_id={}",
                                         from, to, group_by, log::debug_form(cashier_id)));
  // group_by is handed over unchecked, exactly as the client sent it, so an unknown grouping is
  // the service's to deal with.
  auto points = service::revenue_chart(ctx.pool(), from, to, group_by, cashier_id);
  log::debug(kHandlerTarget, fmt::format("[reports::handler] get_revenue_chart result points={}", points.size()));
  return points;
}

cmd::Result get_products_report(const cmd::Context& ctx, const std::string& from, const std::string& to,
                                const OptText& cashier_id) {
  require_reports_access(ctx.sess(), ctx.pool());
  log::debug(kHandlerTarget, fmt::format("[reports::handler] get_products_report from={} to={} cashier_id={}", from, to,
                                         log::debug_form(cashier_id)));
  service::Json rows = service::product_totals(ctx.pool(), from, to, cashier_id);
  // Only the row count is logged, which keeps the product figures themselves out of the debug log.
  log::debug(kHandlerTarget, fmt::format("[reports::handler] get_products_report result rows={}", rows.size()));
  return rows;
}

// Takes no period or cashier, unlike the other reports here, so the request line has no filters to
// show.
cmd::Result get_stock_report(const cmd::Context& ctx) {
  require_reports_access(ctx.sess(), ctx.pool());
  log::debug(kHandlerTarget, "[reports::handler] get_stock_report");
  return service::stock_report(ctx.pool());
}

cmd::Result list_sales_history(const cmd::Context& ctx, const std::string& from, const std::string& to,
                               const OptText& cashier_id, const OptText& payment_method_id, const OptText& amount_min,
                               const OptText& amount_max) {
  require_reports_access(ctx.sess(), ctx.pool());
  // The amount limits are left out of this line, so two requests that differ only in them look the
  // same in the log.
  log::debug(kHandlerTarget, fmt::format("[reports::handler] list_sales_history from={} to={} cashier={} pm={}", from,
                                         to, log::debug_form(cashier_id), log::debug_form(payment_method_id)));
  return service::sales_history(ctx.pool(), from, to, cashier_id, payment_method_id, amount_min, amount_max);
}

}  // namespace varno::reports::handler
