// Registers the inventory module's commands with the dispatcher; keys are read in the registry's order.
#include "modules/inventory/commands.h"

#include "modules/inventory/handler.h"

namespace varno::inventory {

void register_commands(cmd::Registry& r) {
  r.add("receive_goods", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto supplier_id = a.opt_text("supplierId");
    auto notes = a.opt_text("notes");
    auto lines = a.list<ReceiveGoodsLine>("lines", &ReceiveGoodsLine::from_json);
    return handler::receive_goods(ctx, supplier_id, notes, lines);
  });
  r.add("write_off", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto reason = a.opt_text("reason");
    auto lines = a.list<WriteOffLine>("lines", &WriteOffLine::from_json);
    return handler::write_off(ctx, reason, lines);
  });
  r.add("get_stock_levels", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    // The sales screen sends nothing and gets the active products; the inventory screen asks for all.
    bool include_inactive = a.get_optional<bool>("includeInactive", cmd::read_flag).value_or(false);
    return handler::get_stock_levels(ctx, include_inactive);
  });
  r.add("list_receipts", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::list_receipts(ctx); });
  r.add("get_receipt_detail", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args& a) { return handler::get_receipt_detail(ctx, a.text("id")); });
  r.add("list_writeoffs", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::list_writeoffs(ctx); });
  r.add("get_writeoff_detail", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args& a) { return handler::get_writeoff_detail(ctx, a.text("id")); });
}

}  // namespace varno::inventory
