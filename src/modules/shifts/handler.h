// Command entries of the shifts module: read the arguments, run the session check, log, call the service.
#pragma once

#include "cmd/command.h"

namespace varno::shifts::handler {

cmd::Result open_shift(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result get_current_shift(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result close_shift(const cmd::Context& ctx, const cmd::Args& args);

}  // namespace varno::shifts::handler
