// The demo module's statements: the three reference-table counts and the demo inserts. One statement per
// function on a pooled connection; no log lines; failures propagate as db::DbError.
#pragma once

#include <cstdint>
#include <string>

#include "db/pool.h"

namespace varno::demo::queries {

std::int64_t count_units(db::Pool& pool);
std::int64_t count_categories(db::Pool& pool);
// Inactive methods count too.
std::int64_t count_payment_methods(db::Pool& pool);

void insert_demo_category(db::Pool& pool, const std::string& id, const std::string& name);
void insert_demo_unit(db::Pool& pool, const std::string& id, const std::string& name);
void insert_demo_payment_method(db::Pool& pool, const std::string& id, const std::string& name, bool is_cash);

}  // namespace varno::demo::queries
