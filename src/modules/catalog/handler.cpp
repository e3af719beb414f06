// The catalog's command entries: the session check (the arguments were read before it, so an argument
// error wins over it), then one DEBUG line naming the command.
#include "modules/catalog/handler.h"

#include <type_traits>

#include <fmt/format.h>

#include "cmd/json_array.h"
#include "core/log.h"
#include "core/text.h"
#include "modules/catalog/service.h"
#include "modules/session/checks.h"

namespace varno::catalog::handler {

namespace {

// The log target is written out rather than derived from the C++ namespace, so renaming the
// namespace leaves the target, and any log filter that relies on it, unchanged.
constexpr std::string_view kTarget = "varno_lib::modules::catalog::handler";

using session::require_session_owner;
using session::require_session_user;

// Units and categories: the owner creates by name and renames by id; `word` names the entity ("unit").
template <class Create>
cmd::Result create_named_entry(const cmd::Context& ctx, const std::string& name, std::string_view word, Create run) {
  // The check returns nothing that is used, so a refusal arrives as an exception. The DEBUG line
  // and the service must stay below it: a refused caller then leaves no line here and changes
  // nothing.
  require_session_owner(ctx.sess(), ctx.pool());
  // With `word` "unit" the message is "handler::create_unit".
  log::debug(kTarget, fmt::format("handler::create_{}", word), {{"name", name}});
  // Whatever `run` returns must have a to_json(); that is the one demand on the service function
  // besides its (pool, name) parameters.
  return run(ctx.pool(), name).to_json();
}

// As create_named_entry, with an id added. `word` gives both the message and the name of the
// logged field: "category" makes "handler::update_category" and "category_id". The new name is not
// logged at this level.
template <class Update>
cmd::Result update_named_entry(const cmd::Context& ctx, const std::string& id, const std::string& name,
                               std::string_view word, Update run) {
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("handler::update_{}", word), {{fmt::format("{}_id", word), quoted_input(id)}});
  return run(ctx.pool(), id, name).to_json();
}

// Shared shape of the five deletes: the owner check, the DEBUG line, the service, null.
template <class Delete>
cmd::Result delete_entry(const cmd::Context& ctx, const std::string& id, std::string_view command,
                         std::string_view id_field, Delete run) {
  // Deleting asks for the owner, as the creates and updates do, and the check comes before the
  // service can touch a row.
  require_session_owner(ctx.sess(), ctx.pool());
  // The command and the field name are separate parameters because one cannot always be built from
  // the other: "delete_payment_method" logs its id as "pm_id", not "payment_method_id".
  log::debug(kTarget, fmt::format("handler::{}", command), {{id_field, quoted_input(id)}});
  // A failure in the service leaves as an exception, so the null below is answered only when `run`
  // returned normally.
  run(ctx.pool(), id);
  return nullptr;
}

// Shared shape of the five lists: the user check, the DEBUG line, the service's rows as an array (the
// products' service writes its array itself).
template <class List>
cmd::Result list_entry(const cmd::Context& ctx, std::string_view command, List run) {
  // Reading a list needs a user's session, not the owner's. This is the difference between the
  // lists and the entries that write.
  require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, fmt::format("handler::{}", command));
  auto rows = run(ctx.pool());
  // `auto` drops const and references, so the comparison sees the plain row type. The test has to
  // be `if constexpr`: inside a template the branch not taken is then not instantiated, and
  // array_text is never compiled for a value that is already an ArrayText.
  if constexpr (std::is_same_v<decltype(rows), cmd::ArrayText>)
    return rows;
  else
    return cmd::array_text(rows);
}

}  // namespace

// The service function is passed by name and its type deduced, which works while that name has a
// single overload; a second list_units would make the call ambiguous.
cmd::Result get_units(const cmd::Context& ctx) { return list_entry(ctx, "get_units", service::list_units); }

cmd::Result create_unit(const cmd::Context& ctx, const std::string& name) {
  return create_named_entry(ctx, name, "unit", service::create_unit);
}

cmd::Result update_unit(const cmd::Context& ctx, const std::string& id, const std::string& name) {
  return update_named_entry(ctx, id, name, "unit", service::update_unit);
}

cmd::Result delete_unit(const cmd::Context& ctx, const std::string& id) {
  // The literals must agree with the command's registered name and its id field; the compiler
  // cannot check either of them.
  return delete_entry(ctx, id, "delete_unit", "unit_id", service::delete_unit);
}

cmd::Result get_categories(const cmd::Context& ctx) {
  return list_entry(ctx, "get_categories", service::list_categories);
}

cmd::Result create_category(const cmd::Context& ctx, const std::string& name) {
  return create_named_entry(ctx, name, "category", service::create_category);
}

cmd::Result update_category(const cmd::Context& ctx, const std::string& id, const std::string& name) {
  return update_named_entry(ctx, id, name, "category", service::update_category);
}

cmd::Result delete_category(const cmd::Context& ctx, const std::string& id) {
  return delete_entry(ctx, id, "delete_category", "category_id", service::delete_category);
}

cmd::Result get_suppliers(const cmd::Context& ctx) { return list_entry(ctx, "get_suppliers", service::list_suppliers); }

// Written out because create_named_entry hands its service function just the pool and the name,
// with no place for the phone. The order of steps is the same: owner check, DEBUG line, service.
// The line carries the name and leaves the phone out.
cmd::Result create_supplier(const cmd::Context& ctx, const std::string& name, const OptText& phone) {
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::create_supplier", {{"name", name}});
  return service::create_supplier(ctx.pool(), name, phone).to_json();
}

// The supplier counterpart of update_named_entry, written out for the phone. Only the id is
// logged, so neither the new name nor the new phone appears in this line.
cmd::Result update_supplier(const cmd::Context& ctx, const std::string& id, const std::string& name,
                            const OptText& phone) {
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::update_supplier", {{"supplier_id", quoted_input(id)}});
  return service::update_supplier(ctx.pool(), id, name, phone).to_json();
}

cmd::Result delete_supplier(const cmd::Context& ctx, const std::string& id) {
  return delete_entry(ctx, id, "delete_supplier", "supplier_id", service::delete_supplier);
}

cmd::Result get_payment_methods(const cmd::Context& ctx) {
  return list_entry(ctx, "get_payment_methods", service::list_payment_methods);
}

cmd::Result create_payment_method(const cmd::Context& ctx, const std::string& name, bool is_cash) {
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::create_payment_method", {{"name", name}, {"is_cash", is_cash}});
  return service::create_payment_method(ctx.pool(), name, is_cash).to_json();
}

// Both flags are passed on with the name, so a caller changing one of them must send the current
// values of the others too. The id is logged as "pm_id", the field name the queries use as well.
cmd::Result update_payment_method(const cmd::Context& ctx, const std::string& id, const std::string& name, bool is_cash,
                                  bool is_active) {
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::update_payment_method", {{"pm_id", quoted_input(id)}});
  return service::update_payment_method(ctx.pool(), id, name, is_cash, is_active).to_json();
}

cmd::Result delete_payment_method(const cmd::Context& ctx, const std::string& id) {
  return delete_entry(ctx, id, "delete_payment_method", "pm_id", service::delete_payment_method);
}

cmd::Result get_products(const cmd::Context& ctx) { return list_entry(ctx, "get_products", service::list_products); }

// One product may be read by any session user, like the list, although the other product commands
// that take an id ask for the owner.
cmd::Result get_product(const cmd::Context& ctx, const std::string& id) {
  require_session_user(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::get_product", {{"product_id", quoted_input(id)}});
  return service::get_product(ctx.pool(), id).to_json();
}

cmd::Result create_product(const cmd::Context& ctx, const queries::ProductInput& form) {
  require_session_owner(ctx.sess(), ctx.pool());
  // Price and minimum stock are still the caller's own text at this point, so they are logged
  // through quoted_input. The caller supplies no id, hence none is logged.
  log::debug(kTarget, "handler::create_product",
             {{"name", form.name},
              {"price", quoted_input(form.price)},
              {"min_stock", quoted_input(form.min_stock)},
              {"age_restricted", form.age_restricted}});
  return service::create_product(ctx.pool(), form).to_json();
}

// The line identifies the product by id and omits the name, where create_product logs the name
// because it has no id.
cmd::Result update_product(const cmd::Context& ctx, const std::string& id, const queries::ProductInput& form) {
  require_session_owner(ctx.sess(), ctx.pool());
  log::debug(kTarget, "handler::update_product",
             {{"product_id", quoted_input(id)},
              {"price", quoted_input(form.price)},
              {"min_stock", quoted_input(form.min_stock)},
              {"age_restricted", form.age_restricted}});
  return service::update_product(ctx.pool(), id, form).to_json();
}

cmd::Result delete_product(const cmd::Context& ctx, const std::string& id) {
  return delete_entry(ctx, id, "delete_product", "product_id", service::delete_product);
}

}  // namespace varno::catalog::handler
