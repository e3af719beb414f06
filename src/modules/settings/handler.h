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

}  // namespace varno::settings::handler
