// The settings commands' entries: session check and the handler's log line; commands.cpp reads the
// arguments. Other modules never call these.
#pragma once

#include <string>

#include "cmd/command.h"
#include "modules/settings/records.h"

namespace varno::settings::handler {

cmd::Result get_store_settings(const cmd::Context& ctx);
cmd::Result update_store_settings(const cmd::Context& ctx, const std::string& caller_id, const StoreSettings& s);
cmd::Result get_pos_settings(const cmd::Context& ctx);
cmd::Result update_pos_settings(const cmd::Context& ctx, bool block_zero_stock);
// The computer's time zone from 1970 to 2100 as the system's tzdata has it, so the page shows local times
// by the zone the back end and the printed receipt use rather than the web engine's own zone data. Open to
// every page, before any login: the login screen's clock needs it.
cmd::Result get_time_zone();

}  // namespace varno::settings::handler
