// The inventory command entries. Receipts and their lists are open to whoever may use the inventory
// screen, write-offs to the owner, stock levels to any logged-in user (the sales screen reads them too).
#include "modules/inventory/handler.h"

#include <fmt/format.h>

#include "cmd/json_array.h"
#include "core/log.h"
#include "modules/inventory/service.h"
#include "modules/session/checks.h"

namespace varno::inventory::handler {

namespace {
// Guards each inventory command, logs the call and passes the work to the service on the context's
// pool. The session check comes first, so a refused caller reaches neither the log line nor the
// service. Its result is not used here, which means a refusal has to arrive as an exception.
// Single answers are turned into JSON by their own to_json, lists by cmd::array_text.
constexpr std::string_view kTarget = "varno_lib::modules::inventory::handler";
}

cmd::Result receive_goods(const cmd::Context& ctx, const std::optional<std::string>& supplier_id,
                          const std::optional<std::string>& notes, const std::vector<ReceiveGoodsLine>& lines) {
  session::require_inventory_access(ctx.sess(), ctx.pool());
  // The supplier is optional, hence log::debug_form. Of the lines just their number is logged, and
  // the notes are left out.
  log::debug(kTarget, fmt::format("[inventory::handler] receive_goods called supplier_id={} lines={}",
                                  log::debug_form(supplier_id), lines.size()));
  return service::receive_goods(ctx.pool(), supplier_id, notes, lines).to_json();
}

cmd::Result write_off(const cmd::Context& ctx, const std::optional<std::string>& reason,
                      const std::vector<WriteOffLine>& lines) {
  // Creating a write-off takes the owner check, which is a different one from the check for
  // reading write-offs below.
  session::require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("[inventory::handler] write_off called lines={}", lines.size()));
  return service::write_off(ctx.pool(), reason, lines).to_json();
}

cmd::Result get_stock_levels(const cmd::Context& ctx, bool include_inactive) {
  // Any session user passes, and include_inactive is handed on without a further check.
  session::require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, "[inventory::handler] get_stock_levels called");
  return cmd::array_text(service::get_stock_levels(ctx.pool(), include_inactive));
}

cmd::Result list_receipts(const cmd::Context& ctx) {
  session::require_inventory_access(ctx.sess(), ctx.pool());
  log::debug(kTarget, "[inventory::handler] list_receipts called");
  return cmd::array_text(service::list_receipts(ctx.pool()));
}

cmd::Result get_receipt_detail(const cmd::Context& ctx, const std::string& id) {
  session::require_inventory_access(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("[inventory::handler] get_receipt_detail called id={}", id));
  return service::get_receipt_detail(ctx.pool(), id).to_json();
}

cmd::Result list_writeoffs(const cmd::Context& ctx) {
  // Reading write-offs uses the same inventory check as the receipts, not the owner check of
  // write_off.
  session::require_inventory_access(ctx.sess(), ctx.pool());
  log::debug(kTarget, "[inventory::handler] list_writeoffs called");
  return cmd::array_text(service::list_writeoffs(ctx.pool()));
}

cmd::Result get_writeoff_detail(const cmd::Context& ctx, const std::string& id) {
  session::require_inventory_access(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("[inventory::handler] get_writeoff_detail called id={}", id));
  return service::get_writeoff_detail(ctx.pool(), id).to_json();
}

}  // namespace varno::inventory::handler
