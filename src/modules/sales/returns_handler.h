// Command entries of returns: the session checks, the handler's log line, the service or the read
// queries. Registered by commands.cpp, which reads their arguments.
#pragma once

#include <string>
#include <vector>

#include "cmd/command.h"
#include "modules/sales/returns_records.h"

namespace varno::sales::handler {

cmd::Result create_return(const cmd::Context& ctx, const std::string& sale_id, const std::string& shift_id,
                          const std::vector<CreateReturnPayment>& payments);
cmd::Result get_return_detail(const cmd::Context& ctx, const std::string& return_id);
cmd::Result list_sale_returns(const cmd::Context& ctx, const std::string& sale_id);

}  // namespace varno::sales::handler
