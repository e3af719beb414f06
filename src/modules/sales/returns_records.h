// Records of returns and parked carts as they cross the command boundary (camelCase JSON), the two input
// records the front end sends (a refund payment, a cart line), and their row decoders.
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
};

struct ReturnPayment {
  std::string id, return_id, payment_method_id, payment_method_name, amount;
  ojson to_json() const;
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

// One cart line to park; lineTotal is required but replaced by the computed total.
struct CreateParkedSaleLine {
  std::string product_id, name, quantity, price_per_unit, line_total;
  static CreateParkedSaleLine from_json(const nlohmann::json& v);
};

struct ParkedSaleSummary {
  std::string id;
  std::optional<std::string> label;
  std::int64_t item_count = 0;
  std::string created_at;
  ojson to_json() const;
};

struct ParkedSaleLine {
  std::string id, parked_sale_id, product_id, name, quantity, price_per_unit, line_total;
  ojson to_json() const;
};

}  // namespace varno::sales
