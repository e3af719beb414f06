// CashierPermissions: the two cashier screen switches and the keys of their rows, under the permissions
// module's names (the session module declares them).
#pragma once

#include "modules/session/records.h"

namespace varno::permissions {

// The switches are read by the session checks, so the record lives with them.
using ::varno::session::CashierPermissions;
using ::varno::session::kCashier;
using ::varno::session::kScreenInventory;
using ::varno::session::kScreenReports;

}  // namespace varno::permissions
