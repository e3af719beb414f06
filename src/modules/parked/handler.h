// Command entries of parked carts: run the session check, log, call the service. Registered by
// commands.cpp, which reads their arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmd/command.h"
#include "modules/parked/records.h"

namespace varno::parked::handler {

cmd::Result park_sale(const cmd::Context& ctx, const std::optional<std::string>& label,
                      std::vector<CreateParkedSaleLine> lines);
cmd::Result list_parked_sales(const cmd::Context& ctx);
cmd::Result get_parked_sale(const cmd::Context& ctx, const std::string& id);
cmd::Result delete_parked_sale(const cmd::Context& ctx, const std::string& id);

}  // namespace varno::parked::handler
