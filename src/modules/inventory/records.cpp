// JSON forms of the inventory records (snake_case keys in table order; absent optionals as null) and the
// readers of the document request lines.
#include "modules/inventory/records.h"

#include "cmd/args.h"
#include "core/log.h"

namespace varno::inventory {

namespace {
nlohmann::ordered_json opt(const std::optional<std::string>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}
}  // namespace

ReceiveGoodsLine ReceiveGoodsLine::from_json(const nlohmann::json& v) {
  cmd::RecordReader r(
      v, "ReceiveGoodsLine",
      {{"productId", cmd::FieldKind::Text}, {"quantity", cmd::FieldKind::Text}, {"costPerUnit", cmd::FieldKind::Text}});
  return {r.text(0), r.text(1), r.text(2)};
}

WriteOffLine WriteOffLine::from_json(const nlohmann::json& v) {
  cmd::RecordReader r(v, "WriteOffLine", {{"productId", cmd::FieldKind::Text}, {"quantity", cmd::FieldKind::Text}});
  return {r.text(0), r.text(1)};
}

nlohmann::ordered_json GoodsReceipt::to_json() const {
  return {{"id", id},
          {"supplier_id", opt(supplier_id)},
          {"supplier_name", opt(supplier_name)},
          {"notes", opt(notes)},
          {"created_at", created_at}};
}

nlohmann::ordered_json GoodsReceiptLine::to_json() const {
  return {{"id", id},
          {"receipt_id", receipt_id},
          {"product_id", product_id},
          {"product_name", product_name},
          {"quantity", quantity},
          {"cost_per_unit", cost_per_unit}};
}

nlohmann::ordered_json GoodsReceiptDetail::to_json() const {
  auto out = nlohmann::ordered_json::array();
  for (const auto& l : lines) out.push_back(l.to_json());
  return {{"receipt", receipt.to_json()}, {"lines", std::move(out)}};
}

nlohmann::ordered_json WriteOff::to_json() const {
  return {{"id", id}, {"reason", opt(reason)}, {"created_at", created_at}};
}

nlohmann::ordered_json WriteOffLineRecord::to_json() const {
  return {{"id", id},
          {"writeoff_id", writeoff_id},
          {"product_id", product_id},
          {"product_name", product_name},
          {"quantity", quantity}};
}

nlohmann::ordered_json WriteOffDetail::to_json() const {
  auto out = nlohmann::ordered_json::array();
  for (const auto& l : lines) out.push_back(l.to_json());
  return {{"writeoff", writeoff.to_json()}, {"lines", std::move(out)}};
}

std::string debug_form(const std::optional<std::string>& value) { return log::debug_form(value); }

nlohmann::ordered_json StockLevel::to_json() const {
  return {{"product_id", product_id}, {"product_name", product_name},   {"barcode", opt(barcode)},
          {"unit_name", unit_name},   {"current_stock", current_stock}, {"avg_cost", avg_cost}};
}

}  // namespace varno::inventory
