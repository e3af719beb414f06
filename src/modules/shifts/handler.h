// Command entries of the shifts module: run the session check, log, call the service. Registered by
// commands.cpp, which reads their arguments.
#pragma once

#include <string>

#include "cmd/command.h"

namespace varno::shifts::handler {

cmd::Result open_shift(const cmd::Context& ctx, const std::string& user_id);
cmd::Result get_current_shift(const cmd::Context& ctx, const std::string& user_id);
cmd::Result close_shift(const cmd::Context& ctx, const std::string& shift_id);

}  // namespace varno::shifts::handler
