// Registers the sales module's commands (sales and their returns) with the dispatcher; keys are read in
// the registry's order.
#include "modules/sales/commands.h"

#include "modules/sales/returns_handler.h"
#include "modules/sales/sales_handler.h"

namespace varno::sales {

// Fills the registry with the commands for sales and returns, each under kAppSession. An entry
// pairs a command name with a lambda that reads its typed arguments by key and passes them to a
// handler function, whose result it returns; no business rule is applied here.
void register_commands(cmd::Registry& r) {
  r.add("create_sale", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    // Each argument is read into a local in its own statement, because C++ leaves the evaluation
    // order of call arguments open. Reading them inside the call could change which bad key is
    // reported first.
    auto shift_id = a.text("shiftId");
    auto lines = a.list<CreateSaleLine>("lines", &CreateSaleLine::from_json);
    auto payments = a.list<CreateSalePayment>("payments", &CreateSalePayment::from_json);
    bool allow_negative_stock = a.flag("allowNegativeStock");
    return handler::create_sale(ctx, shift_id, lines, payments, allow_negative_stock);
  });
  r.add("get_sale_detail", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args& a) { return handler::get_sale_detail(ctx, a.text("saleId")); });
  r.add("list_shift_sales", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args& a) { return handler::list_shift_sales(ctx, a.text("shiftId")); });
  r.add("cancel_sale", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto sale_id = a.text("saleId");
    // The only optional text here; a cancellation may come without a reason.
    auto reason = a.opt_text("reason");
    return handler::cancel_sale(ctx, sale_id, reason);
  });
  r.add("create_return", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto sale_id = a.text("saleId");
    auto shift_id = a.text("shiftId");
    // A return request carries payments but no lines, so the handler gets nothing that selects
    // single products.
    auto payments = a.list<CreateReturnPayment>("payments", &CreateReturnPayment::from_json);
    return handler::create_return(ctx, sale_id, shift_id, payments);
  });
  r.add("get_return_detail", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    return handler::get_return_detail(ctx, a.text("returnId"));
  });
  r.add("list_sale_returns", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args& a) { return handler::list_sale_returns(ctx, a.text("saleId")); });
}

}  // namespace varno::sales
