// Records of parked carts as they cross the command boundary (camelCase JSON) and the cart line the front
// end sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/sqlite.h"

namespace varno::parked {

using ojson = nlohmann::ordered_json;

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
  // The columns id, label, item_count, created_at from `st`'s first.
  static ParkedSaleSummary from_row(const db::Statement& st);
};

struct ParkedSaleLine {
  std::string id, parked_sale_id, product_id, name, quantity, price_per_unit, line_total;
  ojson to_json() const;
  // The columns in the JSON's order from `st`'s first.
  static ParkedSaleLine from_row(const db::Statement& st);
};

}  // namespace varno::parked
