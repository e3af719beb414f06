// The sale commands. A command that names a shift or a sale checks the caller against it before it logs
// or reads anything of its own; the writing services run inside their own "[FIX:" spans.
#include "modules/sales/sales_handler.h"

#include <fmt/format.h>

#include "cmd/json_array.h"
#include "core/log.h"
#include "modules/sales/sales_service.h"
#include "modules/session/checks.h"

namespace varno::sales::handler {

namespace {
// Passes each sale command through a session check, a debug line and one service call, then turns
// the result into JSON. The checks return nothing that is used here, so a refusal can stop a
// command only by throwing, and the check has to stay the first statement.
constexpr const char* kTarget = "varno_lib::modules::sales::handler";
}  // namespace

cmd::Result create_sale(const cmd::Context& ctx, const std::string& shift_id, const std::vector<CreateSaleLine>& lines,
                        const std::vector<CreateSalePayment>& payments, bool allow_negative_stock_arg) {
  session::require_shift_owner(ctx.sess(), ctx.pool(), shift_id);
  log::debug(kTarget,
             fmt::format("[sales::handler] create_sale shift_id={} lines={} payments={} allow_negative_stock={}",
                         shift_id, lines.size(), payments.size(), allow_negative_stock_arg));
  return service::create_sale(ctx.pool(), shift_id, lines, payments).to_json();
}

cmd::Result get_sale_detail(const cmd::Context& ctx, const std::string& sale_id) {
  // Access is decided from the sale id, since this command is given no shift to compare with the
  // session.
  session::require_sale_access(ctx.sess(), ctx.pool(), sale_id);
  log::debug(kTarget, fmt::format("[sales::handler] get_sale_detail sale_id={}", sale_id));
  return service::get_sale_detail(ctx.pool(), sale_id).to_json();
}

cmd::Result list_shift_sales(const cmd::Context& ctx, const std::string& shift_id) {
  session::require_shift_owner(ctx.sess(), ctx.pool(), shift_id);
  log::debug(kTarget, fmt::format("[sales::handler] list_shift_sales shift_id={}", shift_id));
  // The service returns a vector, which has no to_json of its own, so array_text builds the reply.
  return cmd::array_text(service::list_shift_sales(ctx.pool(), shift_id));
}

cmd::Result cancel_sale(const cmd::Context& ctx, const std::string& sale_id, const std::optional<std::string>& reason) {
  // This check receives no sale id, so it concerns the session alone; the sale is first looked at
  // in the service.
  session::require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget,
             fmt::format("[sales::handler] cancel_sale sale_id={} reason={}", sale_id, log::debug_form(reason)));
  return service::cancel_sale(ctx.pool(), sale_id, reason).to_json();
}

}  // namespace varno::sales::handler
