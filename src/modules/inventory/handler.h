// The inventory commands' entries: session check, the handler's log line, the service's answer.
// Registered by commands.cpp, which reads their arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmd/command.h"
#include "modules/inventory/records.h"

namespace varno::inventory::handler {

cmd::Result receive_goods(const cmd::Context& ctx, const std::optional<std::string>& supplier_id,
                          const std::optional<std::string>& notes, const std::vector<ReceiveGoodsLine>& lines);
cmd::Result write_off(const cmd::Context& ctx, const std::optional<std::string>& reason,
                      const std::vector<WriteOffLine>& lines);
cmd::Result get_stock_levels(const cmd::Context& ctx, bool include_inactive);
cmd::Result list_receipts(const cmd::Context& ctx);
cmd::Result get_receipt_detail(const cmd::Context& ctx, const std::string& id);
cmd::Result list_writeoffs(const cmd::Context& ctx);
cmd::Result get_writeoff_detail(const cmd::Context& ctx, const std::string& id);

}  // namespace varno::inventory::handler
