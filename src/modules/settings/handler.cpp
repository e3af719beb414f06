// The four settings commands. Reading the requisites and the policy is open to any logged-in user;
// changing them is the owner's.
#include "modules/settings/handler.h"

#include <fmt/format.h>

#include "core/log.h"
#include "core/time.h"
#include "modules/session/checks.h"
#include "modules/settings/service.h"

namespace varno::settings::handler {

namespace {
// Answers the settings commands: the store and POS entries run their session check first, then
// call the service, and the reads turn the record into JSON while the writes answer null.
// get_time_zone stands apart, building its answer from the system's zone without a session or a
// database.
constexpr std::string_view kTarget = "varno_lib::modules::settings::handler";
namespace session = varno::session;
}  // namespace

cmd::Result get_store_settings(const cmd::Context& ctx) {
  session::require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, "[settings::handler] get_store_settings called");
  StoreSettings s = service::get_store_settings(ctx.pool());
  log::debug(kTarget, fmt::format("[settings::handler] get_store_settings done name={}", s.store_name));
  return s.to_json();
}

cmd::Result update_store_settings(const cmd::Context& ctx, const std::string& caller_id, const StoreSettings& s) {
  // The check's result is not looked at, so a refusal has to arrive as an exception. It must stay
  // ahead of the write for that to keep the rows unchanged.
  session::require_owner_caller(ctx.sess(), ctx.pool(), caller_id);
  log::debug(kTarget, fmt::format("[settings::handler] update_store_settings called name={}", s.store_name),
             {{"caller_id", caller_id}});
  service::update_store_settings(ctx.pool(), s);
  log::info(kTarget, "[settings::handler] update_store_settings done");
  return nullptr;
}

cmd::Result get_pos_settings(const cmd::Context& ctx) {
  session::require_session_user(ctx.sess(), ctx.pool());
  return service::get_pos_settings(ctx.pool()).to_json();
}

cmd::Result update_pos_settings(const cmd::Context& ctx, bool block) {
  // No caller id comes with this command, unlike update_store_settings, so the check has just the
  // session to go by.
  session::require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "[FIX:stock-policy] saving backend policy", {{"block_zero_stock", block}});
  service::update_pos_settings(ctx.pool(), block);
  log::info(kTarget, "[FIX:stock-policy] policy saved", {{"block_zero_stock", block}});
  return nullptr;
}

cmd::Result get_time_zone() {
  const auto zone = timeutil::system_zone();
  // Starting from array() makes a zone without changes answer [] rather than null, so the page can
  // loop over it either way.
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  for (const auto& c : zone->changes) changes.push_back({{"at", c.at}, {"offset", c.offset}});
  return nlohmann::ordered_json{{"offset", zone->offset}, {"changes", std::move(changes)}};
}

}  // namespace varno::settings::handler
