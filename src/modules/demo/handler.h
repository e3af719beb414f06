// The demo module's command entries.
#pragma once

#include "cmd/command.h"

namespace varno::demo::handler {

cmd::Result check_first_launch(const cmd::Context& ctx);
cmd::Result seed_demo_data(const cmd::Context& ctx);

}  // namespace varno::demo::handler
