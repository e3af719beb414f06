// The catalog's records as commands answer them (snake_case JSON, fields in table order) and their row
// readers. Decimal fields are the stored texts, passed through untouched; they are never parsed here.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "db/sqlite.h"

namespace varno::catalog {

// A row of `units` or `categories`: the two tables have the same shape. Row readers take the columns in
// field order: id, name, created_at.
struct NamedRow {
  std::string id;
  std::string name;
  std::string created_at;

  nlohmann::ordered_json to_json() const;
};

struct Unit : NamedRow {
  static Unit from_row(const db::Statement& st);
};

struct Category : NamedRow {
  static Category from_row(const db::Statement& st);
};

// Columns: id, name, phone, created_at.
struct Supplier {
  std::string id;
  std::string name;
  std::optional<std::string> phone;
  std::string created_at;

  static Supplier from_row(const db::Statement& st);
  nlohmann::ordered_json to_json() const;
};

// Columns: id, name, is_cash, is_active, created_at.
struct PaymentMethod {
  std::string id;
  std::string name;
  bool is_cash = false;
  bool is_active = true;
  std::string created_at;

  static PaymentMethod from_row(const db::Statement& st);
  nlohmann::ordered_json to_json() const;
};

// A product with its unit's and category's names and the number of sale lines that name it. Columns in
// field order: id, name, barcode, unit_id, unit_name, category_id, category_name, avg_cost, price,
// min_stock, age_restricted, is_active, created_at, sales_count.
struct Product {
  std::string id;
  std::string name;
  std::optional<std::string> barcode;
  std::string unit_id;
  std::string unit_name;
  std::optional<std::string> category_id;
  std::optional<std::string> category_name;
  std::string avg_cost;
  std::string price;
  std::string min_stock;
  bool age_restricted = false;
  bool is_active = true;
  std::string created_at;
  std::int64_t sales_count = 0;

  static Product from_row(const db::Statement& st);
  nlohmann::ordered_json to_json() const;

  bool operator==(const Product&) const = default;
};

}  // namespace varno::catalog
