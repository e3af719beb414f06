// The permissions service: the cashier screen switches with their defaults, and the owner's update of
// both. Throws AppError (or db::DbError, which the dispatcher converts).
#pragma once

#include <string>

#include "db/pool.h"
#include "modules/permissions/records.h"
#include "modules/session/service.h"

namespace varno::permissions::service {

// The cashier's switches; a key without a row keeps its default (inventory on, reports off).
using ::varno::session::service::get_cashier_permissions;
// Nothing when the caller's stored role is "owner"; NotFound "user {id}" or Unauthorized otherwise.
void require_owner(db::Pool& pool, const std::string& caller_id);
// Writes both switches (inventory first), each as its own statement.
void update_cashier_permissions(db::Pool& pool, const std::string& caller_id, const CashierPermissions& perms);

}  // namespace varno::permissions::service
