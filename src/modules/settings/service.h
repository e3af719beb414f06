// The settings service: what other modules and the commands call. It checks no session, so the login
// screen can read the store's name and address before anyone has logged in.
#pragma once

#include "db/pool.h"
#include "modules/settings/records.h"

namespace varno::settings::service {

// The requisites, or the query's AppError (Database through from_db_error).
StoreSettings get_store_settings(db::Pool& pool);
// Stores the four requisites in one transaction; AppError (Database) when it fails, nothing changed.
void update_store_settings(db::Pool& pool, const StoreSettings& settings);

// The stock policy as stored (see queries::get_block_zero_stock for what blocks).
PosSettings get_pos_settings(db::Pool& pool);
// Stores the stock policy; one statement.
void update_pos_settings(db::Pool& pool, bool block_zero_stock);

}  // namespace varno::settings::service
