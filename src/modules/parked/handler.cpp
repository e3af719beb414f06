// The parked cart commands: any signed-in user may park, list, restore and delete a cart.
#include "modules/parked/handler.h"

#include <fmt/format.h>

#include "cmd/json_array.h"
#include "core/log.h"
#include "modules/parked/service.h"
#include "modules/session/checks.h"

namespace varno::parked::handler {

namespace {
// Parked carts began inside the sales module; their log lines keep its target.
constexpr const char* kTarget = "varno_lib::modules::sales::handler";
using session::require_session_user;
}  // namespace

cmd::Result park_sale(const cmd::Context& ctx, const std::optional<std::string>& label,
                      std::vector<CreateParkedSaleLine> lines) {
  require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("[parked_sales::handler] park_sale lines={}", lines.size()));
  return service::park_sale(ctx.pool(), label, std::move(lines)).to_json();
}

cmd::Result list_parked_sales(const cmd::Context& ctx) {
  require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, "[parked_sales::handler] list_parked_sales");
  return cmd::array_text(service::list_parked_sales(ctx.pool()));
}

cmd::Result get_parked_sale(const cmd::Context& ctx, const std::string& id) {
  require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("[parked_sales::handler] get_parked_sale id={}", id));
  return cmd::array_text(service::get_parked_sale(ctx.pool(), id));
}

cmd::Result delete_parked_sale(const cmd::Context& ctx, const std::string& id) {
  require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("[parked_sales::handler] delete_parked_sale id={}", id));
  service::delete_parked_sale(ctx.pool(), id);
  return nullptr;
}

}  // namespace varno::parked::handler
