// The permissions statements, with their DEBUG events.
#include "modules/permissions/queries.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"

namespace varno::permissions::queries {

namespace {
// Runs the module's two statements, each on a connection taken from the pool for that call and
// released on return. Successive calls therefore share no transaction.
constexpr std::string_view kTarget = "varno_lib::modules::permissions::queries";
}

void upsert_permission(db::Pool& pool, const std::string& role, const std::string& permission, bool enabled) {
  log::debug(kTarget, "[permissions::queries] upsert_permission",
             {{"role", role}, {"permission", permission}, {"enabled", enabled}});
  auto conn = pool.acquire();
  // The conflict clause needs a unique key over role and permission. With it, repeating a call
  // leaves one row holding the latest enabled value.
  conn->execute(
      "INSERT INTO role_permissions (role, permission, enabled) VALUES (?, ?, ?) ON CONFLICT(role, permission) "
      "DO UPDATE SET enabled = excluded.enabled",
      role, permission, enabled);
}

std::string get_user_role(db::Pool& pool, const std::string& user_id) {
  log::debug(kTarget, "[permissions::queries] get_user_role", {{"user_id", user_id}});
  auto conn = pool.acquire();
  auto st = conn->prepare("SELECT role FROM users WHERE id = ?");
  st.bind(1, user_id);
  // No row from the first step means an unknown id, which becomes an error, so an empty string
  // returned here is a stored role.
  if (!st.step()) throw AppError::not_found(fmt::format("user {}", quoted_input(user_id)));
  return st.text(0);
}

}  // namespace varno::permissions::queries
