// Command entries of sales: read the arguments, run the session check, log, call the service or the
// read queries.
#pragma once

#include "cmd/command.h"

namespace varno::sales::handler {

cmd::Result create_sale(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result get_sale_detail(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result list_shift_sales(const cmd::Context& ctx, const cmd::Args& args);
cmd::Result cancel_sale(const cmd::Context& ctx, const cmd::Args& args);

}  // namespace varno::sales::handler
