// The settings service: thin wrappers over the queries; the requisites with the service's own events.
#include "modules/settings/service.h"

#include "core/log.h"
#include "modules/settings/queries.h"

namespace varno::settings::service {

namespace {
// Forwards each settings call to the queries, which borrow the connection and convert database
// errors. The requisites calls put log events around the query; the stock policy calls add none,
// and the read wraps the bare flag in a PosSettings.
constexpr std::string_view kTarget = "varno_lib::modules::settings::service";
}

StoreSettings get_store_settings(db::Pool& pool) {
  log::debug(kTarget, "[settings::service] get_store_settings called");
  StoreSettings s = queries::get_store_settings(pool);
  log::debug(kTarget, "[settings::service] get_store_settings done");
  return s;
}

void update_store_settings(db::Pool& pool, const StoreSettings& settings) {
  log::debug(kTarget, "[settings::service] update_store_settings called");
  queries::update_store_settings(pool, settings);
  // Reached after the query has committed; when it throws, this layer leaves only the "called"
  // event.
  log::info(kTarget, "[settings::service] store settings updated successfully");
}

PosSettings get_pos_settings(db::Pool& pool) { return PosSettings{queries::get_block_zero_stock(pool)}; }

void update_pos_settings(db::Pool& pool, bool block_zero_stock) {
  queries::set_block_zero_stock(pool, block_zero_stock);
}

}  // namespace varno::settings::service
