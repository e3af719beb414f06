// The permissions commands' entries: session check, log line, service call, answer.
#pragma once

#include <string>

#include "cmd/command.h"
#include "modules/permissions/records.h"

namespace varno::permissions::handler {

cmd::Result get_cashier_permissions(const cmd::Context& ctx);
cmd::Result update_cashier_permissions(const cmd::Context& ctx, const std::string& caller_id,
                                       const CashierPermissions& perms);

}  // namespace varno::permissions::handler
