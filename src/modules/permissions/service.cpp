// The permissions service: the update with its own owner test on the stored role (independent of the
// session).
#include "modules/permissions/service.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"
#include "modules/permissions/queries.h"

namespace varno::permissions::service {

namespace {
// Changes the cashier switches after testing the caller's role as stored in the database.
// update_cashier_permissions calls require_owner first and then writes one row per switch; errors
// from the queries pass through to the caller.
constexpr std::string_view kTarget = "varno_lib::modules::permissions::service";
}  // namespace

// Looks the role up anew at every call, so a changed role counts from the next call on. The
// comparison is exact: "Owner" would be denied. An unknown caller never reaches it, because
// get_user_role throws NotFound.
void require_owner(db::Pool& pool, const std::string& caller_id) {
  log::debug(kTarget, "[permissions::service] require_owner entry", {{"caller_id", caller_id}});
  std::string role = queries::get_user_role(pool, caller_id);
  if (role != "owner") {
    log::info(kTarget, "[permissions::service] require_owner DENIED",
              {{"caller_id", quoted_input(caller_id)}, {"role", role}});
    throw AppError::unauthorized(fmt::format("caller {} has role {}, expected owner", quoted_input(caller_id), role));
  }
  log::info(kTarget, "[permissions::service] require_owner GRANTED", {{"caller_id", caller_id}});
}

void update_cashier_permissions(db::Pool& pool, const std::string& caller_id, const CashierPermissions& perms) {
  log::debug(kTarget, "[permissions::service] update_cashier_permissions entry",
             {{"caller_id", caller_id},
              {"screen_inventory", perms.screen_inventory},
              {"screen_reports", perms.screen_reports}});
  // Must stay ahead of the upserts: it refuses by throwing, so a denied caller changes no row.
  require_owner(pool, caller_id);
  // Both switches are written whatever their previous values, so perms has to carry the full
  // wanted state, not just the change.
  queries::upsert_permission(pool, kCashier, kScreenInventory, perms.screen_inventory);
  queries::upsert_permission(pool, kCashier, kScreenReports, perms.screen_reports);
  log::info(kTarget, "[permissions::service] update_cashier_permissions done", {{"caller_id", caller_id}});
}

}  // namespace varno::permissions::service
