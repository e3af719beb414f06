// The session checks' statements. The user and permission reads log under the targets of the tables'
// modules, where they began.
#include "modules/session/queries.h"

#include <string_view>

#include "core/log.h"

namespace varno::session::queries {

namespace {

// Looks up the users, role switches and shift owners on which the session checks base their
// decisions. A missing row comes back as nullopt or an empty list, and the checks turn it into a
// refusal, a NotFound or a default. Because each call takes its own connection, two lookups made
// by one check do not share a snapshot.
constexpr std::string_view kUsersTarget = "varno_lib::modules::users::queries";
constexpr std::string_view kPermissionsTarget = "varno_lib::modules::permissions::queries";

// The first column of the first row, if there is a row.
std::optional<std::string> first_text(db::Pool& pool, std::string_view sql, const std::string& id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

}  // namespace

User read_user(const db::Statement& st) { return User::from_row(st); }

std::optional<User> find_user_by_id(db::Pool& pool, const std::string& id) {
  log::debug(kUsersTarget, "queries::find_user_by_id", {{"user_id", id}});
  auto conn = pool.acquire();
  // The hash is compared inside the query, so only the resulting flag leaves the database. The
  // column order is the one read_user expects.
  auto st =
      conn->prepare("SELECT id, name, role, created_at, (pin_hash = '') as needs_pin_setup FROM users WHERE id = ?");
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return read_user(st);
}

// A role without rows gives an empty list, not an error.
std::vector<std::pair<std::string, bool>> get_permissions(db::Pool& pool, const std::string& role) {
  log::debug(kPermissionsTarget, "[permissions::queries] get_permissions", {{"role", role}});
  std::vector<std::pair<std::string, bool>> rows;
  {
    // The inner block releases the connection before the closing log line is written.
    auto conn = pool.acquire();
    auto st = conn->prepare("SELECT permission, enabled FROM role_permissions WHERE role = ?");
    st.bind(1, role);
    while (st.step()) rows.emplace_back(st.text(0), st.flag(1));
  }
  log::debug(kPermissionsTarget, "[permissions::queries] get_permissions done",
             {{"role", role}, {"count", rows.size()}});
  return rows;
}

std::optional<std::string> shift_user_id(db::Pool& pool, const std::string& shift_id) {
  return first_text(pool, "SELECT user_id FROM shifts WHERE id = ?", shift_id);
}

// Goes through the sale's shift, so the answer is the shift's user; require_sale_access compares
// it with the session's user.
std::optional<std::string> sale_shift_user_id(db::Pool& pool, const std::string& sale_id) {
  return first_text(pool, "SELECT sh.user_id FROM sales s JOIN shifts sh ON sh.id = s.shift_id WHERE s.id = ?",
                    sale_id);
}

}  // namespace varno::session::queries
