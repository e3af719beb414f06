// The permissions module's statements: role_permissions rows, and the caller's role for the service's
// own owner test. Each runs one statement on its own pooled connection.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "db/pool.h"

namespace varno::permissions::queries {

// Every (permission, enabled) row of the role, in the database's order.
std::vector<std::pair<std::string, bool>> get_permissions(db::Pool& pool, const std::string& role);
// Inserts the row or changes the enabled of the existing one.
void upsert_permission(db::Pool& pool, const std::string& role, const std::string& permission, bool enabled);
// The stored role; NotFound "user {id}" when no row has the id.
std::string get_user_role(db::Pool& pool, const std::string& user_id);

}  // namespace varno::permissions::queries
