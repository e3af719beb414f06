// The catalog's SQL: one statement per function, each on a pooled connection of its own, outside any
// transaction. Failures propagate as db::DbError (the dispatcher turns them into AppError); deletes and
// updates that match no row throw AppError::not_found("<entity> <id>").
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool.h"
#include "modules/catalog/records.h"

namespace varno::catalog::queries {

// Lookups by id: nothing when no row has the id (the id is bound exactly as given).
std::optional<Unit> find_unit_by_id(db::Pool& pool, const std::string& id);
std::optional<Category> find_category_by_id(db::Pool& pool, const std::string& id);
std::optional<Supplier> find_supplier_by_id(db::Pool& pool, const std::string& id);
std::optional<PaymentMethod> find_payment_method_by_id(db::Pool& pool, const std::string& id);
// Active or not; counts the product's sale lines afresh.
std::optional<Product> find_product_by_id(db::Pool& pool, const std::string& id);

// Lists, ordered by name in SQLite's binary text order, inactive rows included.
std::vector<Unit> get_all_units(db::Pool& pool);
std::vector<Category> get_all_categories(db::Pool& pool);
std::vector<Supplier> get_all_suppliers(db::Pool& pool);
std::vector<PaymentMethod> get_all_payment_methods(db::Pool& pool);
// Every product with its sale-line count (kept in memory, brought up to the file first); each is handed to
// `each` as it is read, so a large catalog is never held whole.
void get_all_products(db::Pool& pool, const std::function<void(const Product&)>& each);
// The statement get_all_products runs, for the benchmark that times it beside the sqlite3 shell.
std::string_view all_products_sql();

void create_unit(db::Pool& pool, const std::string& id, const std::string& name);
void create_category(db::Pool& pool, const std::string& id, const std::string& name);
void create_supplier(db::Pool& pool, const std::string& id, const std::string& name,
                     const std::optional<std::string>& phone);
void create_payment_method(db::Pool& pool, const std::string& id, const std::string& name, bool is_cash);

// The editable values of a product's row: as the form sent them (services) or trimmed and checked (queries).
struct ProductInput {
  std::string name;
  std::optional<std::string> barcode;
  std::string unit_id;
  std::optional<std::string> category_id;
  std::string price;
  std::string min_stock;
  bool age_restricted = false;
  bool is_active = true;
};
void create_product(db::Pool& pool, const std::string& id, const ProductInput& p);

void update_unit(db::Pool& pool, const std::string& id, const std::string& name);
void update_category(db::Pool& pool, const std::string& id, const std::string& name);
void update_supplier(db::Pool& pool, const std::string& id, const std::string& name,
                     const std::optional<std::string>& phone);
void update_payment_method(db::Pool& pool, const std::string& id, const std::string& name, bool is_cash,
                           bool is_active);
void update_product(db::Pool& pool, const std::string& id, const ProductInput& p);

void delete_unit(db::Pool& pool, const std::string& id);
void delete_category(db::Pool& pool, const std::string& id);
void delete_supplier(db::Pool& pool, const std::string& id);
void delete_payment_method(db::Pool& pool, const std::string& id);
void delete_product(db::Pool& pool, const std::string& id);

}  // namespace varno::catalog::queries
