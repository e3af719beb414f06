// The sale commands. A command that names a shift or a sale checks the caller against it before it logs
// or reads anything of its own; the writing services run inside their "[FIX:" span and a failure of
// theirs is logged once as an ERROR with the error's display form.
#include "modules/sales/sales_handler.h"

#include <fmt/format.h>

#include "core/log.h"
#include "db/error.h"
#include "modules/inventory/records.h"
#include "modules/sales/sales_queries.h"
#include "modules/sales/sales_service.h"
#include "modules/session/checks.h"
#include "modules/settings/queries.h"

namespace varno::sales::handler {

namespace {
constexpr const char* kTarget = "varno_lib::modules::sales::handler";
constexpr const char* kServiceTarget = "varno_lib::modules::sales::service";

// Runs a document service inside its span (made only when INFO is on for the service's target) and
// writes the one ERROR event of a failure.
template <class F>
cmd::Result run_document(const char* span_name, F&& service) {
  std::optional<log::Span> span;
  if (log::enabled(log::Level::Info, kServiceTarget)) span.emplace(span_name);
  return db::run_reported(std::forward<F>(service), [](const AppError& e) {
    log::error(kServiceTarget, "", {{"error", e.display()}});
  });
}
}  // namespace

cmd::Result create_sale(const cmd::Context& ctx, const cmd::Args& args) {
  auto shift_id = args.text("shiftId");
  auto lines = args.list<CreateSaleLine>("lines", &CreateSaleLine::from_json);
  auto payments = args.list<CreateSalePayment>("payments", &CreateSalePayment::from_json);
  bool allow_negative_arg = args.flag("allowNegativeStock");
  session::require_shift_owner(ctx.sess(), ctx.pool(), shift_id);
  log::debug(kTarget,
             fmt::format("[sales::handler] create_sale shift_id={} lines={} payments={} allow_negative_stock={}",
                         shift_id, lines.size(), payments.size(), allow_negative_arg));
  // The stored setting decides, never the front end's flag.
  bool allow_negative_stock = !settings::queries::get_block_zero_stock(ctx.pool());
  return run_document("[FIX:sale-atomic]", [&] {
    return service::create_sale(ctx.pool(), shift_id, lines, payments, allow_negative_stock).to_json();
  });
}

cmd::Result get_sale_detail(const cmd::Context& ctx, const cmd::Args& args) {
  auto sale_id = args.text("saleId");
  session::require_sale_access(ctx.sess(), ctx.pool(), sale_id);
  log::debug(kTarget, fmt::format("[sales::handler] get_sale_detail sale_id={}", sale_id));
  auto conn = ctx.pool().acquire();
  return queries::get_sale_detail(*conn, sale_id).to_json();
}

cmd::Result list_shift_sales(const cmd::Context& ctx, const cmd::Args& args) {
  auto shift_id = args.text("shiftId");
  session::require_shift_owner(ctx.sess(), ctx.pool(), shift_id);
  log::debug(kTarget, fmt::format("[sales::handler] list_shift_sales shift_id={}", shift_id));
  cmd::Result out = cmd::Result::array();
  for (const auto& s : queries::list_shift_sales(ctx.pool(), shift_id)) out.push_back(s.to_json());
  return out;
}

cmd::Result cancel_sale(const cmd::Context& ctx, const cmd::Args& args) {
  auto sale_id = args.text("saleId");
  auto reason = args.opt_text("reason");
  session::require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget,
             fmt::format("[sales::handler] cancel_sale sale_id={} reason={}", sale_id, inventory::debug_form(reason)));
  return run_document("[FIX:cancellation-atomic]",
                      [&] { return service::cancel_sale(ctx.pool(), sale_id, reason).to_json(); });
}

}  // namespace varno::sales::handler
