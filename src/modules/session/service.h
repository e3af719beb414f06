// The cashier's screen switches as the access checks and the permissions commands read them.
#pragma once

#include "db/pool.h"
#include "modules/session/records.h"

namespace varno::session::service {

// The cashier's switches; a key without a row keeps its default (inventory on, reports off).
CashierPermissions get_cashier_permissions(db::Pool& pool);

}  // namespace varno::session::service
