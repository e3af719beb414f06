// Handlers of create_return, list_sale_returns, get_return_detail, park_sale, list_parked_sales,
// get_parked_sale and delete_parked_sale.
#include "modules/sales/returns_handler.h"

#include <fmt/format.h>

#include "core/log.h"
#include "modules/sales/returns_queries.h"
#include "modules/sales/returns_service.h"
#include "modules/users/session/checks.h"

namespace varno::sales::handler {

namespace {
constexpr const char* kTarget = "varno_lib::modules::sales::handler";
using namespace users::session;

template <class T>
cmd::Result json_array(const std::vector<T>& items) {
  cmd::Result out = cmd::Result::array();
  for (const auto& i : items) out.push_back(i.to_json());
  return out;
}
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

  r.add("park_sale", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) -> cmd::Result {
    auto label = a.opt_text("label");
    auto lines = a.list<CreateParkedSaleLine>("lines", &CreateParkedSaleLine::from_json);
    require_session_user(ctx.sess(), ctx.pool());
    log::debug(kTarget, fmt::format("[parked_sales::handler] park_sale lines={}", lines.size()));
    return service::park_sale(ctx.pool(), label, std::move(lines)).to_json();
  });

  r.add("list_parked_sales", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args&) -> cmd::Result {
    require_session_user(ctx.sess(), ctx.pool());
    log::debug(kTarget, "[parked_sales::handler] list_parked_sales");
    auto conn = ctx.pool().acquire();
    return json_array(queries::list_parked_sales(*conn));
  });

  r.add("get_parked_sale", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) -> cmd::Result {
    auto id = a.text("id");
    require_session_user(ctx.sess(), ctx.pool());
    log::debug(kTarget, fmt::format("[parked_sales::handler] get_parked_sale id={}", id));
    return json_array(queries::get_parked_sale_lines(ctx.pool(), id));
  });

  r.add("delete_parked_sale", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) -> cmd::Result {
    auto id = a.text("id");
    require_session_user(ctx.sess(), ctx.pool());
    log::debug(kTarget, fmt::format("[parked_sales::handler] delete_parked_sale id={}", id));
    queries::delete_parked_sale(ctx.pool(), id);
    return nullptr;
  });
}

}  // namespace varno::sales::handler
