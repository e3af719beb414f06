// The demo module's command entries.
#pragma once

#include "cmd/command.h"

namespace varno::demo::handler {

cmd::Result check_first_launch(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result seed_demo_data(const cmd::Context& ctx, const cmd::Args& args);

}  // namespace varno::demo::handler
