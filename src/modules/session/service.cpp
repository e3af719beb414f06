// Defaults applied over the stored rows. It logs under the permissions service's target, where it began.
#include "modules/session/service.h"

#include "core/log.h"
#include "modules/session/queries.h"

namespace varno::session::service {

namespace {
constexpr std::string_view kTarget = "varno_lib::modules::permissions::service";
}  // namespace

CashierPermissions get_cashier_permissions(db::Pool& pool) {
  log::debug(kTarget, "[permissions::service] get_cashier_permissions entry");
  CashierPermissions perms;
  for (const auto& [permission, enabled] : queries::get_permissions(pool, kCashier)) {
    if (permission == kScreenInventory)
      perms.screen_inventory = enabled;
    else if (permission == kScreenReports)
      perms.screen_reports = enabled;
  }
  log::debug(kTarget, "[permissions::service] get_cashier_permissions done",
             {{"screen_inventory", perms.screen_inventory}, {"screen_reports", perms.screen_reports}});
  return perms;
}

}  // namespace varno::session::service
