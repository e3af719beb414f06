// Records of returns as they cross the command boundary (camelCase JSON), the refund payment the front end
// sends, and the row decoder of a return.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/sqlite.h"

namespace varno::sales {

using ojson = nlohmann::ordered_json;

struct SaleReturn {
  std::string id, sale_id, shift_id, total, created_at;
  ojson to_json() const;
  // Columns id, sale_id, shift_id, total, created_at.
  static SaleReturn from_row(const db::Statement& st);
};

struct ReturnLine {
  std::string id, return_id, sale_line_id, product_id, product_name, unit_name, quantity, price_per_unit, line_total;
  ojson to_json() const;
  // Columns in field order.
  static ReturnLine from_row(const db::Statement& st);
};

struct ReturnPayment {
  std::string id, return_id, payment_method_id, payment_method_name, amount;
  ojson to_json() const;
  // Columns in field order.
  static ReturnPayment from_row(const db::Statement& st);
};

struct ReturnDetail {
  SaleReturn ret;
  std::vector<ReturnLine> lines;
  std::vector<ReturnPayment> payments;
  ojson to_json() const;
};

// One refund payment: an object {paymentMethodId, amount} or an array of the two strings.
struct CreateReturnPayment {
  std::string payment_method_id, amount;
  static CreateReturnPayment from_json(const nlohmann::json& v);
};

}  // namespace varno::sales
