// JSON forms of the inventory records (snake_case keys in table order; absent optionals as null) and the
// readers of the document request lines.
#include "modules/inventory/records.h"

#include "cmd/json_array.h"
#include "cmd/record_fields.h"

namespace varno::inventory {

namespace {

using cmd::field;

// Field tables tie each record's members to their JSON keys, and the conversion methods below are
// thin calls that hand a table to the shared readers and writers. A stored record uses one table
// in both directions: from_row takes columns by position in table order, and to_json writes keys
// in that same order. Reordering a table therefore also changes which column fills which member,
// so the SELECT lists must change with it. Request lines are only read, and their keys are
// camelCase, unlike the snake_case of the stored records.
constexpr auto kReceiveGoodsLine =
    cmd::fields(field("productId", &ReceiveGoodsLine::product_id), field("quantity", &ReceiveGoodsLine::quantity),
                field("costPerUnit", &ReceiveGoodsLine::cost_per_unit));

constexpr auto kWriteOffLine =
    cmd::fields(field("productId", &WriteOffLine::product_id), field("quantity", &WriteOffLine::quantity));

constexpr auto kGoodsReceipt =
    cmd::fields(field("id", &GoodsReceipt::id), field("supplier_id", &GoodsReceipt::supplier_id),
                field("supplier_name", &GoodsReceipt::supplier_name), field("notes", &GoodsReceipt::notes),
                field("created_at", &GoodsReceipt::created_at));

// The quantities and costs here are text members, so the decimals pass from row to JSON without
// going through a floating-point number and keep their stored digits.
constexpr auto kGoodsReceiptLine = cmd::fields(
    field("id", &GoodsReceiptLine::id), field("receipt_id", &GoodsReceiptLine::receipt_id),
    field("product_id", &GoodsReceiptLine::product_id), field("product_name", &GoodsReceiptLine::product_name),
    field("quantity", &GoodsReceiptLine::quantity), field("cost_per_unit", &GoodsReceiptLine::cost_per_unit));

constexpr auto kWriteOff = cmd::fields(field("id", &WriteOff::id), field("reason", &WriteOff::reason),
                                       field("created_at", &WriteOff::created_at));

constexpr auto kWriteOffLineRecord = cmd::fields(
    field("id", &WriteOffLineRecord::id), field("writeoff_id", &WriteOffLineRecord::writeoff_id),
    field("product_id", &WriteOffLineRecord::product_id), field("product_name", &WriteOffLineRecord::product_name),
    field("quantity", &WriteOffLineRecord::quantity));

constexpr auto kStockLevel =
    cmd::fields(field("product_id", &StockLevel::product_id), field("product_name", &StockLevel::product_name),
                field("barcode", &StockLevel::barcode), field("unit_name", &StockLevel::unit_name),
                field("current_stock", &StockLevel::current_stock), field("avg_cost", &StockLevel::avg_cost));

}  // namespace

// Turns one element of the request into a line but leaves the numbers as text; the service parses
// them and checks their range.
ReceiveGoodsLine ReceiveGoodsLine::from_json(const nlohmann::json& v) {
  return cmd::read_record<ReceiveGoodsLine>(v, "ReceiveGoodsLine", kReceiveGoodsLine);
}

WriteOffLine WriteOffLine::from_json(const nlohmann::json& v) {
  return cmd::read_record<WriteOffLine>(v, "WriteOffLine", kWriteOffLine);
}

nlohmann::ordered_json GoodsReceipt::to_json() const { return cmd::write_record(*this, kGoodsReceipt); }

GoodsReceipt GoodsReceipt::from_row(const db::Statement& st) {
  return cmd::read_row<GoodsReceipt>(st, 0, kGoodsReceipt);
}

// Starts from the header's object and appends the count, so lines_count comes last. The method
// hides the base one and is not virtual: called through a GoodsReceipt reference, it would leave
// the count out.
nlohmann::ordered_json ListedReceipt::to_json() const {
  auto out = GoodsReceipt::to_json();
  out["lines_count"] = lines_count;
  return out;
}

// The header takes columns 0 to 4, so the count is read at 5. A field added to the header table
// moves the count, and this index must move with it.
ListedReceipt ListedReceipt::from_row(const db::Statement& st) { return {GoodsReceipt::from_row(st), st.int64(5)}; }

nlohmann::ordered_json GoodsReceiptLine::to_json() const { return cmd::write_record(*this, kGoodsReceiptLine); }

GoodsReceiptLine GoodsReceiptLine::from_row(const db::Statement& st) {
  return cmd::read_row<GoodsReceiptLine>(st, 0, kGoodsReceiptLine);
}

// The two pairs become an object with "receipt" first and "lines" second.
nlohmann::ordered_json GoodsReceiptDetail::to_json() const {
  return {{"receipt", receipt.to_json()}, {"lines", cmd::json_array(lines)}};
}

nlohmann::ordered_json WriteOff::to_json() const { return cmd::write_record(*this, kWriteOff); }

WriteOff WriteOff::from_row(const db::Statement& st) { return cmd::read_row<WriteOff>(st, 0, kWriteOff); }

nlohmann::ordered_json WriteOffLineRecord::to_json() const { return cmd::write_record(*this, kWriteOffLineRecord); }

WriteOffLineRecord WriteOffLineRecord::from_row(const db::Statement& st) {
  return cmd::read_row<WriteOffLineRecord>(st, 0, kWriteOffLineRecord);
}

nlohmann::ordered_json WriteOffDetail::to_json() const {
  return {{"writeoff", writeoff.to_json()}, {"lines", cmd::json_array(lines)}};
}

nlohmann::ordered_json StockLevel::to_json() const { return cmd::write_record(*this, kStockLevel); }

StockLevel StockLevel::from_row(const db::Statement& st) { return cmd::read_row<StockLevel>(st, 0, kStockLevel); }

}  // namespace varno::inventory
