// The permissions module's statements: the role_permissions write, and the caller's role for the
// service's own owner test (the rows' read is the session module's). Each runs one statement on its own
// pooled connection.
#pragma once

#include <string>

#include "db/pool.h"

namespace varno::permissions::queries {

// Inserts the row or changes the enabled of the existing one.
void upsert_permission(db::Pool& pool, const std::string& role, const std::string& permission, bool enabled);
// The stored role; NotFound "user {id}" when no row has the id.
std::string get_user_role(db::Pool& pool, const std::string& user_id);

}  // namespace varno::permissions::queries
