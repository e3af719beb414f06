// Handlers of create_return, list_sale_returns and get_return_detail.
#include "modules/sales/returns_handler.h"

#include <fmt/format.h>

#include "core/log.h"
#include "modules/sales/returns_queries.h"
#include "modules/sales/returns_service.h"
#include "modules/session/checks.h"

namespace varno::sales::handler {

namespace {
constexpr const char* kTarget = "varno_lib::modules::sales::handler";
using namespace session;
}  // namespace

void register_return_commands(cmd::Registry& r) {
  r.add("create_return", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) -> cmd::Result {
    auto sale_id = a.text("saleId");
    auto shift_id = a.text("shiftId");
    auto payments = a.list<CreateReturnPayment>("payments", &CreateReturnPayment::from_json);
    require_shift_owner(ctx.sess(), ctx.pool(), shift_id);
    require_sale_access(ctx.sess(), ctx.pool(), sale_id);
    log::debug(kTarget, fmt::format("[sales::handler] create_return sale_id={} shift_id={} payments={}", sale_id,
                                    shift_id, payments.size()));
    return service::create_return(ctx.pool(), sale_id, shift_id, payments).to_json();
  });

  r.add("get_return_detail", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) -> cmd::Result {
    auto return_id = a.text("returnId");
    require_session_user(ctx.sess(), ctx.pool());
    ReturnDetail detail = [&] {
      auto conn = ctx.pool().acquire();
      return queries::get_return_detail(*conn, return_id);
    }();
    require_sale_access(ctx.sess(), ctx.pool(), detail.ret.sale_id);
    log::debug(kTarget, fmt::format("[sales::handler] get_return_detail return_id={}", return_id));
    return detail.to_json();
  });

  r.add("list_sale_returns", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) -> cmd::Result {
    auto sale_id = a.text("saleId");
    require_sale_access(ctx.sess(), ctx.pool(), sale_id);
    log::debug(kTarget, fmt::format("[sales::handler] list_sale_returns sale_id={}", sale_id));
    auto conn = ctx.pool().acquire();
    auto found = queries::find_return_by_sale(*conn, sale_id);
    cmd::Result out = cmd::Result::array();
    if (found) out.push_back(found->to_json());
    return out;
  });
}

}  // namespace varno::sales::handler
