// Handlers of create_return, list_sale_returns and get_return_detail. A return's detail is looked up
// before its sale's access check, which needs the sale the return belongs to.
#include "modules/sales/returns_handler.h"

#include <fmt/format.h>

#include "cmd/json_array.h"
#include "core/log.h"
#include "modules/sales/returns_service.h"
#include "modules/session/checks.h"

namespace varno::sales::handler {

namespace {
// Each handler runs its access checks, writes a debug entry, calls the returns service and turns
// the answer into a command result. The checks take the session and the pool from the context, and
// their return values are not used, so a refusal has to arrive as an exception.
constexpr const char* kTarget = "varno_lib::modules::sales::handler";
using namespace session;
}  // namespace

cmd::Result create_return(const cmd::Context& ctx, const std::string& sale_id, const std::string& shift_id,
                          const std::vector<CreateReturnPayment>& payments) {
  // Both checks come before the service call, so nothing is recorded for a foreign shift or an
  // inaccessible sale.
  require_shift_owner(ctx.sess(), ctx.pool(), shift_id);
  require_sale_access(ctx.sess(), ctx.pool(), sale_id);
  log::debug(kTarget, fmt::format("[sales::handler] create_return sale_id={} shift_id={} payments={}", sale_id,
                                  shift_id, payments.size()));
  return service::create_return(ctx.pool(), sale_id, shift_id, payments).to_json();
}

cmd::Result get_return_detail(const cmd::Context& ctx, const std::string& return_id) {
  // Needed first because the lookup below runs before the sale is known; without it the lookup
  // would run with no session check.
  require_session_user(ctx.sess(), ctx.pool());
  ReturnDetail detail = service::get_return_detail(ctx.pool(), return_id);
  // Must stay ahead of the return statement: the detail is already loaded, and this check decides
  // whether it leaves the handler.
  require_sale_access(ctx.sess(), ctx.pool(), detail.ret.sale_id);
  log::debug(kTarget, fmt::format("[sales::handler] get_return_detail return_id={}", return_id));
  return detail.to_json();
}

cmd::Result list_sale_returns(const cmd::Context& ctx, const std::string& sale_id) {
  require_sale_access(ctx.sess(), ctx.pool(), sale_id);
  log::debug(kTarget, fmt::format("[sales::handler] list_sale_returns sale_id={}", sale_id));
  return cmd::array_text(service::list_sale_returns(ctx.pool(), sale_id));
}

}  // namespace varno::sales::handler
