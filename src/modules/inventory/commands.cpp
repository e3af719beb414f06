// The inventory commands: each reads its arguments, runs its session check, writes its handler line and
// answers its service's record. Business rules live in the service.
#include "modules/inventory/commands.h"

#include <fmt/format.h>

#include "core/log.h"
#include "modules/inventory/service.h"
#include "modules/session/checks.h"

namespace varno::inventory {

namespace {

constexpr std::string_view kTarget = "varno_lib::modules::inventory::handler";

ReceiveGoodsLine read_receive_line(const cmd::json& v) {
  cmd::RecordReader r(
      v, "ReceiveGoodsLine",
      {{"productId", cmd::FieldKind::Text}, {"quantity", cmd::FieldKind::Text}, {"costPerUnit", cmd::FieldKind::Text}});
  return {r.text(0), r.text(1), r.text(2)};
}

WriteOffLine read_writeoff_line(const cmd::json& v) {
  cmd::RecordReader r(v, "WriteOffLine", {{"productId", cmd::FieldKind::Text}, {"quantity", cmd::FieldKind::Text}});
  return {r.text(0), r.text(1)};
}

template <class T>
cmd::Result to_array(const std::vector<T>& records) {
  auto out = cmd::Result::array();
  for (const auto& r : records) out.push_back(r.to_json());
  return out;
}

}  // namespace

void register_commands(cmd::Registry& r) {
  r.add("receive_goods", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& args) -> cmd::Result {
    auto supplier_id = args.opt_text("supplierId");
    auto notes = args.opt_text("notes");
    auto lines = args.list<ReceiveGoodsLine>("lines", read_receive_line);
    session::require_inventory_access(ctx.sess(), ctx.pool());
    log::debug(kTarget, fmt::format("[inventory::handler] receive_goods called supplier_id={} lines={}",
                                    debug_form(supplier_id), lines.size()));
    return service::receive_goods(ctx.pool(), supplier_id, notes, lines).to_json();
  });

  r.add("write_off", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& args) -> cmd::Result {
    auto reason = args.opt_text("reason");
    auto lines = args.list<WriteOffLine>("lines", read_writeoff_line);
    session::require_session_owner(ctx.sess(), ctx.pool());
    log::debug(kTarget, fmt::format("[inventory::handler] write_off called lines={}", lines.size()));
    return service::write_off(ctx.pool(), reason, lines).to_json();
  });

  r.add("get_stock_levels", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& args) -> cmd::Result {
    // The sales screen sends nothing and gets the active products; the inventory screen asks for all.
    const bool include_inactive = args.get_optional<bool>("includeInactive", cmd::read_flag).value_or(false);
    session::require_session_user(ctx.sess(), ctx.pool());
    log::debug(kTarget, "[inventory::handler] get_stock_levels called");
    return to_array(service::get_stock_levels(ctx.pool(), include_inactive));
  });

  r.add("list_receipts", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args&) -> cmd::Result {
    session::require_inventory_access(ctx.sess(), ctx.pool());
    log::debug(kTarget, "[inventory::handler] list_receipts called");
    return to_array(service::list_receipts(ctx.pool()));
  });

  r.add("get_receipt_detail", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& args) -> cmd::Result {
    auto id = args.text("id");
    session::require_inventory_access(ctx.sess(), ctx.pool());
    log::debug(kTarget, fmt::format("[inventory::handler] get_receipt_detail called id={}", id));
    return service::get_receipt_detail(ctx.pool(), id).to_json();
  });

  r.add("list_writeoffs", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args&) -> cmd::Result {
    session::require_inventory_access(ctx.sess(), ctx.pool());
    log::debug(kTarget, "[inventory::handler] list_writeoffs called");
    return to_array(service::list_writeoffs(ctx.pool()));
  });

  r.add("get_writeoff_detail", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& args) -> cmd::Result {
    auto id = args.text("id");
    session::require_inventory_access(ctx.sess(), ctx.pool());
    log::debug(kTarget, fmt::format("[inventory::handler] get_writeoff_detail called id={}", id));
    return service::get_writeoff_detail(ctx.pool(), id).to_json();
  });
}

}  // namespace varno::inventory
