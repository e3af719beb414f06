// The settings module's statements over the store_settings table. Each function borrows its own pooled
// connection; failures come back as AppError (through from_db_error).
#pragma once

#include "db/pool.h"
#include "modules/settings/records.h"

namespace varno::settings::queries {

// The four requisites; a key without a row reads as "". Also used directly by the receipt printing command.
StoreSettings get_store_settings(db::Pool& pool);
// Upserts the four rows in one transaction: all change or none does.
void update_store_settings(db::Pool& pool, const StoreSettings& settings);

// The stock policy (true = block). Selling without stock is allowed only when the row exists and holds
// exactly "false"; no row or any other text blocks. Read by get_pos_settings and by create_sale.
bool get_block_zero_stock(db::Pool& pool);
// Creates or replaces the row with "true" or "false"; one statement, no transaction of its own.
void set_block_zero_stock(db::Pool& pool, bool block);

}  // namespace varno::settings::queries
