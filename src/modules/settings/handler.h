// The settings commands' entries: argument reading, session check and the handler's log line.
// Registered by commands.cpp; other modules never call these.
#pragma once

#include "cmd/command.h"

namespace varno::settings::handler {

cmd::Result get_store_settings(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result update_store_settings(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result get_pos_settings(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result update_pos_settings(const cmd::Context& ctx, const cmd::Args& args);

}  // namespace varno::settings::handler
