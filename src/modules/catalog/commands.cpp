// Registers the catalog module's commands with the dispatcher; each receives the application and the
// session state.
#include "modules/catalog/commands.h"

#include "modules/catalog/handler.h"

namespace varno::catalog {

void register_commands(cmd::Registry& r) {
  r.add("get_units", cmd::kAppSession, handler::get_units);
  r.add("create_unit", cmd::kAppSession, handler::create_unit);
  r.add("update_unit", cmd::kAppSession, handler::update_unit);
  r.add("delete_unit", cmd::kAppSession, handler::delete_unit);
  r.add("get_categories", cmd::kAppSession, handler::get_categories);
  r.add("create_category", cmd::kAppSession, handler::create_category);
  r.add("update_category", cmd::kAppSession, handler::update_category);
  r.add("delete_category", cmd::kAppSession, handler::delete_category);
  r.add("get_suppliers", cmd::kAppSession, handler::get_suppliers);
  r.add("create_supplier", cmd::kAppSession, handler::create_supplier);
  r.add("update_supplier", cmd::kAppSession, handler::update_supplier);
  r.add("delete_supplier", cmd::kAppSession, handler::delete_supplier);
  r.add("get_payment_methods", cmd::kAppSession, handler::get_payment_methods);
  r.add("create_payment_method", cmd::kAppSession, handler::create_payment_method);
  r.add("update_payment_method", cmd::kAppSession, handler::update_payment_method);
  r.add("delete_payment_method", cmd::kAppSession, handler::delete_payment_method);
  r.add("get_products", cmd::kAppSession, handler::get_products);
  r.add("get_product", cmd::kAppSession, handler::get_product);
  r.add("create_product", cmd::kAppSession, handler::create_product);
  r.add("update_product", cmd::kAppSession, handler::update_product);
  r.add("delete_product", cmd::kAppSession, handler::delete_product);
}

}  // namespace varno::catalog
