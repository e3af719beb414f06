// The inventory module's records: stock movements, goods receipts and write-offs as read back from the
// database, with the JSON forms of those that cross the command boundary. No behaviour beyond that.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/decimal.h"
#include "db/sqlite.h"

namespace varno::inventory {

// One stock-journal row as read back after its insert; stays inside the back end.
struct StockMovement {
  std::string id;
  std::string product_id;
  std::string quantity;
  std::string cost_per_unit;
  std::string movement_type;
  std::optional<std::string> document_id;
  std::string created_at;
};

// A line of a receive_goods request, texts as sent.
struct ReceiveGoodsLine {
  std::string product_id;
  std::string quantity;
  std::string cost_per_unit;
  static ReceiveGoodsLine from_json(const nlohmann::json& v);
};

// A line of a write_off request, texts as sent.
struct WriteOffLine {
  std::string product_id;
  std::string quantity;
  static WriteOffLine from_json(const nlohmann::json& v);
};

struct GoodsReceipt {
  std::string id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> supplier_name;
  std::optional<std::string> notes;
  std::string created_at;
  nlohmann::ordered_json to_json() const;
  // Columns in field order, as for every record below.
  static GoodsReceipt from_row(const db::Statement& st);
};

// A receipt as the list of receipts gives it: the header's fields, then how many lines it holds.
struct ListedReceipt : GoodsReceipt {
  std::int64_t lines_count = 0;
  nlohmann::ordered_json to_json() const;
  // The header's columns, then the count.
  static ListedReceipt from_row(const db::Statement& st);
};

struct GoodsReceiptLine {
  std::string id;
  std::string receipt_id;
  std::string product_id;
  std::string product_name;
  std::string quantity;
  std::string cost_per_unit;
  nlohmann::ordered_json to_json() const;
  static GoodsReceiptLine from_row(const db::Statement& st);
};

struct GoodsReceiptDetail {
  GoodsReceipt receipt;
  std::vector<GoodsReceiptLine> lines;
  nlohmann::ordered_json to_json() const;
};

struct WriteOff {
  std::string id;
  std::optional<std::string> reason;
  std::string created_at;
  nlohmann::ordered_json to_json() const;
  static WriteOff from_row(const db::Statement& st);
};

struct WriteOffLineRecord {
  std::string id;
  std::string writeoff_id;
  std::string product_id;
  std::string product_name;
  std::string quantity;
  nlohmann::ordered_json to_json() const;
  static WriteOffLineRecord from_row(const db::Statement& st);
};

struct WriteOffDetail {
  WriteOff writeoff;
  std::vector<WriteOffLineRecord> lines;
  nlohmann::ordered_json to_json() const;
};

// One active product with its current stock (normalised text) and its stored average cost.
struct StockLevel {
  std::string product_id;
  std::string product_name;
  std::optional<std::string> barcode;
  std::string unit_name;
  std::string current_stock;
  std::string avg_cost;
  nlohmann::ordered_json to_json() const;
  static StockLevel from_row(const db::Statement& st);
};

}  // namespace varno::inventory
