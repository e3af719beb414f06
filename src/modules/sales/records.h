// The sale records that cross the command boundary: the sale header, its stored lines and payments, the
// answers of recording and cancelling a sale, the cart lines and payments of a request, and the sale
// detail that receipts show and print. Plain values; nothing here validates or parses decimal texts.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.h"

namespace varno::sales {

using ojson = nlohmann::ordered_json;

// A sale's header. `has_return` is computed by the reading query, never stored.
struct SaleRecord {
  std::string id;
  std::string shift_id;
  std::string total;
  std::string created_at;
  bool has_return = false;
  std::string status;  // "completed" or "cancelled"

  ojson to_json() const;
  // Object (keys in byte order, others skipped) or 6-element array. Throws cmd::ValueError.
  static SaleRecord from_json(const nlohmann::json& v);
  // Columns id, shift_id, total, created_at, has_return (integer), status, starting at `first`.
  static SaleRecord from_row(const db::Statement& st, int first = 0);
};

// A sale line as stored.
struct SaleLine {
  std::string id;
  std::string sale_id;
  std::string product_id;
  std::string quantity;
  std::string price_per_unit;
  std::string line_total;

  ojson to_json() const;
  // Columns id, sale_id, product_id, quantity, price_per_unit, line_total.
  static SaleLine from_row(const db::Statement& st, int first = 0);
};

// A sale payment as stored.
struct SalePayment {
  std::string id;
  std::string sale_id;
  std::string payment_method_id;
  std::string amount;
  std::string amount_tendered;

  ojson to_json() const;
  // Columns id, sale_id, payment_method_id, amount, amount_tendered.
  static SalePayment from_row(const db::Statement& st, int first = 0);
};

// The answer of create_sale: lines and payments in the order of the request.
struct CreateSaleResult {
  SaleRecord sale;
  std::vector<SaleLine> lines;
  std::vector<SalePayment> payments;

  ojson to_json() const;
};

// The answer of cancel_sale.
struct CancelSaleResult {
  std::string sale_id;
  std::string cancellation_id;
  std::string status;  // always "cancelled"

  ojson to_json() const;
};

// One cart line of a create_sale request, texts exactly as received.
struct CreateSaleLine {
  std::string product_id;
  std::string quantity;
  std::string price_per_unit;

  static CreateSaleLine from_json(const nlohmann::json& v);
};

// One payment of a create_sale request, texts exactly as received; an empty tendered text stands for the
// amount itself.
struct CreateSalePayment {
  std::string payment_method_id;
  std::string amount;
  std::string amount_tendered;

  static CreateSalePayment from_json(const nlohmann::json& v);
};

// A sale line with its product's current name, unit and barcode.
struct SaleDetailLine {
  std::string id;
  std::string sale_id;
  std::string product_id;
  std::string product_name;
  std::string unit_name;
  std::string quantity;
  std::string price_per_unit;
  std::string line_total;
  std::optional<std::string> product_barcode;

  ojson to_json() const;
  // Object without `productBarcode` reads as no barcode; the 9-element array needs all nine.
  static SaleDetailLine from_json(const nlohmann::json& v);
  // Columns id, sale_id, product_id, product_name, product_barcode (nullable), unit_name, quantity,
  // price_per_unit, line_total.
  static SaleDetailLine from_row(const db::Statement& st, int first = 0);
};

// A sale payment with its method's current name.
struct SaleDetailPayment {
  std::string id;
  std::string sale_id;
  std::string payment_method_id;
  std::string payment_method_name;
  std::string amount;
  std::string amount_tendered;  // "" where the row stores none

  ojson to_json() const;
  static SaleDetailPayment from_json(const nlohmann::json& v);
  // Columns id, sale_id, payment_method_id, payment_method_name, amount, amount_tendered.
  static SaleDetailPayment from_row(const db::Statement& st, int first = 0);
};

// One sale with its lines and payments: what a receipt shows. What to_json writes, from_json reads back.
struct SaleDetail {
  SaleRecord sale;
  std::vector<SaleDetailLine> lines;
  std::vector<SaleDetailPayment> payments;

  ojson to_json() const;
  // Object or 3-element array; nested records in either form. Throws cmd::ValueError with the reader's
  // text (the caller frames it as the argument error of its key).
  static SaleDetail from_json(const nlohmann::json& v);
};

}  // namespace varno::sales
