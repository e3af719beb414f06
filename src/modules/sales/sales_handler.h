// Command entries of sales: the session check, the handler's log line, the service or the read queries.
// Registered by commands.cpp, which reads their arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmd/command.h"
#include "modules/sales/records.h"

namespace varno::sales::handler {

// `allow_negative_stock_arg` is the front end's flag: logged, never obeyed (the stored policy decides).
cmd::Result create_sale(const cmd::Context& ctx, const std::string& shift_id, const std::vector<CreateSaleLine>& lines,
                        const std::vector<CreateSalePayment>& payments, bool allow_negative_stock_arg);
cmd::Result get_sale_detail(const cmd::Context& ctx, const std::string& sale_id);
cmd::Result list_shift_sales(const cmd::Context& ctx, const std::string& shift_id);
cmd::Result cancel_sale(const cmd::Context& ctx, const std::string& sale_id, const std::optional<std::string>& reason);

}  // namespace varno::sales::handler
