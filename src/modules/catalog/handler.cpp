// The catalog's command entries. Arguments are read first (an argument error wins over the session
// check), then the check, then one DEBUG line naming the command.
#include "modules/catalog/handler.h"

#include <fmt/format.h>

#include "cmd/json_array.h"
#include "core/log.h"
#include "modules/catalog/queries.h"
#include "modules/catalog/service.h"
#include "modules/session/checks.h"

namespace varno::catalog::handler {

namespace {

constexpr std::string_view kTarget = "varno_lib::modules::catalog::handler";

using session::require_session_owner;
using session::require_session_user;

// The eight product keys, in the order both product commands read them.
queries::ProductInput read_product_form(const cmd::Args& args) {
  queries::ProductInput f;
  f.name = args.text("name");
  f.barcode = args.opt_text("barcode");
  f.unit_id = args.text("unitId");
  f.category_id = args.opt_text("categoryId");
  f.price = args.text("price");
  f.min_stock = args.text("minStock");
  f.age_restricted = args.flag("ageRestricted");
  f.is_active = args.flag("isActive");
  return f;
}

// Units and categories: the owner creates by name and renames by id; `word` names the entity ("unit").
template <class Create>
cmd::Result create_named_entry(const cmd::Context& ctx, const cmd::Args& args, std::string_view word, Create run) {
  auto name = args.text("name");
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("handler::create_{}", word), {{"name", name}});
  return run(ctx.pool(), name).to_json();
}

template <class Update>
cmd::Result update_named_entry(const cmd::Context& ctx, const cmd::Args& args, std::string_view word, Update run) {
  auto id = args.text("id");
  auto name = args.text("name");
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("handler::update_{}", word), {{fmt::format("{}_id", word), id}});
  return run(ctx.pool(), id, name).to_json();
}

// Shared shape of the five deletes: the id, the owner check, the DEBUG line, the service, null.
template <class Delete>
cmd::Result delete_entry(const cmd::Context& ctx, const cmd::Args& args, std::string_view command,
                         std::string_view id_field, Delete run) {
  auto id = args.text("id");
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("handler::{}", command), {{id_field, id}});
  run(ctx.pool(), id);
  return nullptr;
}

// Shared shape of the five lists: the user check, the DEBUG line, the service's rows as an array.
template <class List>
cmd::Result list_entry(const cmd::Context& ctx, std::string_view command, List run) {
  require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("handler::{}", command));
  return cmd::json_array(run(ctx.pool()));
}

}  // namespace

cmd::Result get_units(const cmd::Context& ctx, const cmd::Args&) {
  return list_entry(ctx, "get_units", service::list_units);
}

cmd::Result create_unit(const cmd::Context& ctx, const cmd::Args& args) {
  return create_named_entry(ctx, args, "unit", service::create_unit);
}

cmd::Result update_unit(const cmd::Context& ctx, const cmd::Args& args) {
  return update_named_entry(ctx, args, "unit", service::update_unit);
}

cmd::Result delete_unit(const cmd::Context& ctx, const cmd::Args& args) {
  return delete_entry(ctx, args, "delete_unit", "unit_id", service::delete_unit);
}

cmd::Result get_categories(const cmd::Context& ctx, const cmd::Args&) {
  return list_entry(ctx, "get_categories", service::list_categories);
}

cmd::Result create_category(const cmd::Context& ctx, const cmd::Args& args) {
  return create_named_entry(ctx, args, "category", service::create_category);
}

cmd::Result update_category(const cmd::Context& ctx, const cmd::Args& args) {
  return update_named_entry(ctx, args, "category", service::update_category);
}

cmd::Result delete_category(const cmd::Context& ctx, const cmd::Args& args) {
  return delete_entry(ctx, args, "delete_category", "category_id", service::delete_category);
}

cmd::Result get_suppliers(const cmd::Context& ctx, const cmd::Args&) {
  return list_entry(ctx, "get_suppliers", service::list_suppliers);
}

cmd::Result create_supplier(const cmd::Context& ctx, const cmd::Args& args) {
  auto name = args.text("name");
  auto phone = args.opt_text("phone");
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::create_supplier", {{"name", name}});
  return service::create_supplier(ctx.pool(), name, phone).to_json();
}

cmd::Result update_supplier(const cmd::Context& ctx, const cmd::Args& args) {
  auto id = args.text("id");
  auto name = args.text("name");
  auto phone = args.opt_text("phone");
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::update_supplier", {{"supplier_id", id}});
  return service::update_supplier(ctx.pool(), id, name, phone).to_json();
}

cmd::Result delete_supplier(const cmd::Context& ctx, const cmd::Args& args) {
  return delete_entry(ctx, args, "delete_supplier", "supplier_id", service::delete_supplier);
}

cmd::Result get_payment_methods(const cmd::Context& ctx, const cmd::Args&) {
  return list_entry(ctx, "get_payment_methods", service::list_payment_methods);
}

cmd::Result create_payment_method(const cmd::Context& ctx, const cmd::Args& args) {
  auto name = args.text("name");
  auto is_cash = args.flag("isCash");
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::create_payment_method", {{"name", name}, {"is_cash", is_cash}});
  return service::create_payment_method(ctx.pool(), name, is_cash).to_json();
}

cmd::Result update_payment_method(const cmd::Context& ctx, const cmd::Args& args) {
  auto id = args.text("id");
  auto name = args.text("name");
  auto is_cash = args.flag("isCash");
  auto is_active = args.flag("isActive");
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::update_payment_method", {{"pm_id", id}});
  return service::update_payment_method(ctx.pool(), id, name, is_cash, is_active).to_json();
}

cmd::Result delete_payment_method(const cmd::Context& ctx, const cmd::Args& args) {
  return delete_entry(ctx, args, "delete_payment_method", "pm_id", service::delete_payment_method);
}

cmd::Result get_products(const cmd::Context& ctx, const cmd::Args&) {
  return list_entry(ctx, "get_products", service::list_products);
}

cmd::Result get_product(const cmd::Context& ctx, const cmd::Args& args) {
  auto id = args.text("id");
  require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::get_product", {{"product_id", id}});
  auto product = queries::find_product_by_id(ctx.pool(), id);
  if (!product) throw AppError::not_found(fmt::format("product {}", id));
  return product->to_json();
}

cmd::Result create_product(const cmd::Context& ctx, const cmd::Args& args) {
  auto form = read_product_form(args);
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::create_product",
             {{"name", form.name},
              {"price", form.price},
              {"min_stock", form.min_stock},
              {"age_restricted", form.age_restricted}});
  return service::create_product(ctx.pool(), form).to_json();
}

cmd::Result update_product(const cmd::Context& ctx, const cmd::Args& args) {
  auto id = args.text("id");
  auto form = read_product_form(args);
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::update_product",
             {{"product_id", id},
              {"price", form.price},
              {"min_stock", form.min_stock},
              {"age_restricted", form.age_restricted}});
  return service::update_product(ctx.pool(), id, form).to_json();
}

cmd::Result delete_product(const cmd::Context& ctx, const cmd::Args& args) {
  return delete_entry(ctx, args, "delete_product", "product_id", service::delete_product);
}

}  // namespace varno::catalog::handler
