// Registers the report commands with the dispatcher; keys are read in the registry's order.
#include "modules/reports/commands.h"

#include "modules/reports/handler.h"

namespace varno::reports {

// Binds command names to the report handlers, all under the kAppSession access level. Each lambda
// pulls its keys out of the arguments as text and passes them on with the context, so no date,
// grouping or amount is interpreted here.
void register_commands(cmd::Registry& r) {
  r.add("get_revenue_report", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    // Keys go into locals because C++ leaves the evaluation order of call arguments unspecified;
    // reading them inside the call could take "to" before "from".
    auto from = a.text("from");
    auto to = a.text("to");
    auto cashier = a.opt_text("cashierId");
    return handler::get_revenue_report(ctx, from, to, cashier);
  });
  r.add("get_revenue_chart", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto from = a.text("from");
    auto to = a.text("to");
    auto group_by = a.text("groupBy");
    auto cashier = a.opt_text("cashierId");
    return handler::get_revenue_chart(ctx, from, to, group_by, cashier);
  });
  r.add("get_products_report", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto from = a.text("from");
    auto to = a.text("to");
    auto cashier = a.opt_text("cashierId");
    return handler::get_products_report(ctx, from, to, cashier);
  });
  r.add("get_stock_report", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::get_stock_report(ctx); });
  r.add("list_sales_history", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto from = a.text("from");
    auto to = a.text("to");
    auto cashier = a.opt_text("cashierId");
    auto method = a.opt_text("paymentMethodId");
    // The amount limits stay optional text, so an absent limit reaches the handler as absent and
    // not as zero.
    auto min = a.opt_text("amountMin");
    auto max = a.opt_text("amountMax");
    return handler::list_sales_history(ctx, from, to, cashier, method, min, max);
  });
}

}  // namespace varno::reports
