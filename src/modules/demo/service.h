// The demo module's services: the first-launch test and the seeding of empty reference tables.
#pragma once

#include "db/pool.h"
#include "modules/demo/records.h"

namespace varno::demo::service {

// True while units, categories and payment methods are all empty.
bool check_first_launch(db::Pool& pool);
// Fills each of categories, units and payment methods that is empty with the demo rows; tables that
// already hold rows are left alone. No transaction: rows inserted before a failure stay.
DemoSeedResult seed_demo_data(db::Pool& pool);

}  // namespace varno::demo::service
