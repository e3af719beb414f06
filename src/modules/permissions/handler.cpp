// Permissions command entries: any logged-in user may read the switches; only the calling owner changes them.
#include "modules/permissions/handler.h"

#include "core/log.h"
#include "modules/permissions/service.h"
#include "modules/session/checks.h"

namespace varno::permissions::handler {

namespace {
// Guards the permission commands and passes them to the service. Both entries run their session
// check before logging or touching the switches, and a failed check leaves by exception, so
// nothing after it runs. Reading answers with the record's JSON.
constexpr std::string_view kTarget = "varno_lib::modules::permissions::handler";
}

cmd::Result get_cashier_permissions(const cmd::Context& ctx) {
  session::require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, "[permissions::handler] get_cashier_permissions called");
  CashierPermissions perms = service::get_cashier_permissions(ctx.pool());
  log::debug(kTarget, "[permissions::handler] get_cashier_permissions done",
             {{"screen_inventory", perms.screen_inventory}, {"screen_reports", perms.screen_reports}});
  return perms.to_json();
}

cmd::Result update_cashier_permissions(const cmd::Context& ctx, const std::string& caller_id,
                                       const CashierPermissions& perms) {
  // Ties the caller id sent with the command to the session. The service tests the stored role of
  // the same id again, so an update has to pass both.
  session::require_owner_caller(ctx.sess(), ctx.pool(), caller_id);
  log::debug(kTarget, "[permissions::handler] update_cashier_permissions called", {{"caller_id", caller_id}});
  service::update_cashier_permissions(ctx.pool(), caller_id, perms);
  log::info(kTarget, "[permissions::handler] update_cashier_permissions done");
  // Success carries no data; a client that wants the new switches has to read them again.
  return nullptr;
}

}  // namespace varno::permissions::handler
