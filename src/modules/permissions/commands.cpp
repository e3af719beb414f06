// Registers the permissions module's commands with the dispatcher.
#include "modules/permissions/commands.h"

#include "modules/permissions/handler.h"

namespace varno::permissions {

// Binds the two permission commands to their handlers, both registered with kAppSession. The
// update's lambda unpacks callerId, then the permissions record, and leaves the session and owner
// checks to the handler.
void register_commands(cmd::Registry& r) {
  r.add("get_cashier_permissions", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::get_cashier_permissions(ctx); });
  r.add("update_cashier_permissions", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args& a) {
    auto caller_id = a.text("callerId");
    auto perms = a.get<CashierPermissions>("permissions", &CashierPermissions::from_json);
    return handler::update_cashier_permissions(ctx, caller_id, perms);
  });
}

}  // namespace varno::permissions
