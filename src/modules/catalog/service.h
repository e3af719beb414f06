// The catalog's services: trimming and validation of typed input, the writes with their read-backs, and
// the outcome log lines. They throw AppError (or let db::DbError through for the dispatcher to convert).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmd/result.h"
#include "db/pool.h"
#include "modules/catalog/queries.h"
#include "modules/catalog/records.h"

namespace varno::catalog::service {

std::vector<Unit> list_units(db::Pool& pool);
std::vector<Category> list_categories(db::Pool& pool);
std::vector<Supplier> list_suppliers(db::Pool& pool);
std::vector<PaymentMethod> list_payment_methods(db::Pool& pool);
// The whole catalog, written as the answer's text while its rows are read.
cmd::ArrayText list_products(db::Pool& pool);
// One product by id, active or not; NotFound "product <id>" when there is none.
Product get_product(db::Pool& pool, const std::string& id);

Unit create_unit(db::Pool& pool, const std::string& name);
Category create_category(db::Pool& pool, const std::string& name);
Supplier create_supplier(db::Pool& pool, const std::string& name, const std::optional<std::string>& phone);
PaymentMethod create_payment_method(db::Pool& pool, const std::string& name, bool is_cash);

Unit update_unit(db::Pool& pool, const std::string& id, const std::string& name);
Category update_category(db::Pool& pool, const std::string& id, const std::string& name);
Supplier update_supplier(db::Pool& pool, const std::string& id, const std::string& name,
                         const std::optional<std::string>& phone);
PaymentMethod update_payment_method(db::Pool& pool, const std::string& id, const std::string& name, bool is_cash,
                                    bool is_active);

// `form` holds the product as the form sent it (texts untrimmed, price and minimum stock unparsed); the
// services write it trimmed and checked.
Product create_product(db::Pool& pool, const queries::ProductInput& form);
Product update_product(db::Pool& pool, const std::string& id, const queries::ProductInput& form);

void delete_unit(db::Pool& pool, const std::string& id);
void delete_category(db::Pool& pool, const std::string& id);
void delete_supplier(db::Pool& pool, const std::string& id);
void delete_payment_method(db::Pool& pool, const std::string& id);
void delete_product(db::Pool& pool, const std::string& id);

}  // namespace varno::catalog::service
