// The session checks' statements.
#include "modules/users/session/queries.h"

#include <string_view>

namespace varno::users::session::queries {

namespace {

// The first column of the first row, if there is a row.
std::optional<std::string> first_text(db::Pool& pool, std::string_view sql, const std::string& id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  st.bind(1, id);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

}  // namespace

std::optional<std::string> shift_user_id(db::Pool& pool, const std::string& shift_id) {
  return first_text(pool, "SELECT user_id FROM shifts WHERE id = ?", shift_id);
}

std::optional<std::string> sale_shift_user_id(db::Pool& pool, const std::string& sale_id) {
  return first_text(pool, "SELECT sh.user_id FROM sales s JOIN shifts sh ON sh.id = s.shift_id WHERE s.id = ?",
                    sale_id);
}

}  // namespace varno::users::session::queries
