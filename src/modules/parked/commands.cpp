// Registers the parked carts module's commands with the dispatcher.
#include "modules/parked/commands.h"

#include "modules/parked/handler.h"

namespace varno::parked {

// Binds four command names to the parked cart handlers, all under the same kAppSession access;
// each lambda only reads its arguments by key and passes them on with the context.
void register_commands(cmd::Registry& registry) {
  registry.add("park_sale", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto label = a.opt_text("label");
    // Each element goes through from_json before the handler runs; the list is then moved, since
    // nothing here needs it afterwards.
    auto lines = a.list<CreateParkedSaleLine>("lines", &CreateParkedSaleLine::from_json);
    return handler::park_sale(ctx, label, std::move(lines));
  });
  registry.add("list_parked_sales", cmd::kAppSession,
               [](const cmd::Context& ctx, const cmd::Args&) { return handler::list_parked_sales(ctx); });
  registry.add("get_parked_sale", cmd::kAppSession,
               [](const cmd::Context& ctx, const cmd::Args& a) { return handler::get_parked_sale(ctx, a.text("id")); });
  registry.add("delete_parked_sale", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    return handler::delete_parked_sale(ctx, a.text("id"));
  });
}

}  // namespace varno::parked
