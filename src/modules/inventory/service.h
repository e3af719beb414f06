// The inventory services: goods receipts and write-offs (each one "BEGIN IMMEDIATE" transaction that
// commits or rolls back whole), stock levels, and the document lists and details. Throw AppError.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/pool.h"
#include "modules/inventory/records.h"

namespace varno::inventory::service {

GoodsReceiptDetail receive_goods(db::Pool& pool, const std::optional<std::string>& supplier_id,
                                 const std::optional<std::string>& notes, const std::vector<ReceiveGoodsLine>& lines);
WriteOffDetail write_off(db::Pool& pool, const std::optional<std::string>& reason,
                         const std::vector<WriteOffLine>& lines);

std::vector<StockLevel> get_stock_levels(db::Pool& pool, bool include_inactive = false);

std::vector<ListedReceipt> list_receipts(db::Pool& pool);
GoodsReceiptDetail get_receipt_detail(db::Pool& pool, const std::string& id);
std::vector<WriteOff> list_writeoffs(db::Pool& pool);
WriteOffDetail get_writeoff_detail(db::Pool& pool, const std::string& id);

}  // namespace varno::inventory::service
