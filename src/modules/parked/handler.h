// Command entries of parked carts: read the arguments, run the session check, log, call the service.
#pragma once

#include "cmd/command.h"

namespace varno::parked::handler {

cmd::Result park_sale(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result list_parked_sales(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result get_parked_sale(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result delete_parked_sale(const cmd::Context& ctx, const cmd::Args& args);

}  // namespace varno::parked::handler
