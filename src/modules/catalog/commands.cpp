// Registers the catalog module's commands with the dispatcher; keys are read in the registry's order.
#include "modules/catalog/commands.h"

#include "modules/catalog/handler.h"

namespace varno::catalog {

namespace {

using cmd::Args;
using cmd::Context;

// The eight product keys, in the order both product commands read them.
queries::ProductInput read_product_form(const Args& a) {
  // Separate statements fix the order of the reads. When several keys are bad, the error thrown
  // belongs to the first of them here, so moving a line changes which error the caller sees.
  queries::ProductInput f;
  f.name = a.text("name");
  // The barcode and the category are read as optional. A product without a category still appears
  // in the lists, because the product statements reach categories through a LEFT JOIN.
  f.barcode = a.opt_text("barcode");
  f.unit_id = a.text("unitId");
  f.category_id = a.opt_text("categoryId");
  // Price and minimum stock stay text, so no floating-point rounding can touch them on the way.
  // Nothing here proves that they are decimals.
  f.price = a.text("price");
  f.min_stock = a.text("minStock");
  f.age_restricted = a.flag("ageRestricted");
  f.is_active = a.flag("isActive");
  return f;
}

}  // namespace

// Each lambda reads its arguments and then calls the handler, which makes the session check
// itself. Reads and writes are registered with the same kAppSession, so the difference between
// owner and user commands lies in handler.cpp, not in this table.
void register_commands(cmd::Registry& r) {
  r.add("get_units", cmd::kAppSession, [](const Context& ctx, const Args&) { return handler::get_units(ctx); });
  r.add("create_unit", cmd::kAppSession,
        [](const Context& ctx, const Args& a) { return handler::create_unit(ctx, a.text("name")); });
  // The arguments go into locals first because C++ leaves the evaluation order of call arguments
  // unspecified: with both reads inside the call, "name" could be read before "id".
  r.add("update_unit", cmd::kAppSession, [](const Context& ctx, const Args& a) {
    auto id = a.text("id");
    auto name = a.text("name");
    return handler::update_unit(ctx, id, name);
  });
  r.add("delete_unit", cmd::kAppSession,
        [](const Context& ctx, const Args& a) { return handler::delete_unit(ctx, a.text("id")); });

  r.add("get_categories", cmd::kAppSession,
        [](const Context& ctx, const Args&) { return handler::get_categories(ctx); });
  r.add("create_category", cmd::kAppSession,
        [](const Context& ctx, const Args& a) { return handler::create_category(ctx, a.text("name")); });
  // Same rule as for units: "id" is read ahead of "name", so with both unreadable the error names
  // "id".
  r.add("update_category", cmd::kAppSession, [](const Context& ctx, const Args& a) {
    auto id = a.text("id");
    auto name = a.text("name");
    return handler::update_category(ctx, id, name);
  });
  r.add("delete_category", cmd::kAppSession,
        [](const Context& ctx, const Args& a) { return handler::delete_category(ctx, a.text("id")); });

  r.add("get_suppliers", cmd::kAppSession, [](const Context& ctx, const Args&) { return handler::get_suppliers(ctx); });
  r.add("create_supplier", cmd::kAppSession, [](const Context& ctx, const Args& a) {
    auto name = a.text("name");
    auto phone = a.opt_text("phone");
    return handler::create_supplier(ctx, name, phone);
  });
  r.add("update_supplier", cmd::kAppSession, [](const Context& ctx, const Args& a) {
    auto id = a.text("id");
    auto name = a.text("name");
    auto phone = a.opt_text("phone");
    return handler::update_supplier(ctx, id, name, phone);
  });
  r.add("delete_supplier", cmd::kAppSession,
        [](const Context& ctx, const Args& a) { return handler::delete_supplier(ctx, a.text("id")); });

  r.add("get_payment_methods", cmd::kAppSession,
        [](const Context& ctx, const Args&) { return handler::get_payment_methods(ctx); });
  // The flag is read after the name, again through locals to keep that order.
  r.add("create_payment_method", cmd::kAppSession, [](const Context& ctx, const Args& a) {
    auto name = a.text("name");
    auto is_cash = a.flag("isCash");
    return handler::create_payment_method(ctx, name, is_cash);
  });
  r.add("update_payment_method", cmd::kAppSession, [](const Context& ctx, const Args& a) {
    auto id = a.text("id");
    auto name = a.text("name");
    auto is_cash = a.flag("isCash");
    auto is_active = a.flag("isActive");
    return handler::update_payment_method(ctx, id, name, is_cash, is_active);
  });
  r.add("delete_payment_method", cmd::kAppSession,
        [](const Context& ctx, const Args& a) { return handler::delete_payment_method(ctx, a.text("id")); });

  r.add("get_products", cmd::kAppSession, [](const Context& ctx, const Args&) { return handler::get_products(ctx); });
  r.add("get_product", cmd::kAppSession,
        [](const Context& ctx, const Args& a) { return handler::get_product(ctx, a.text("id")); });
  // One read expression needs no local; the order of the keys is kept inside read_product_form.
  r.add("create_product", cmd::kAppSession,
        [](const Context& ctx, const Args& a) { return handler::create_product(ctx, read_product_form(a)); });
  // The id comes before the whole form: with both "id" and "price" unreadable, the id's error is
  // the one thrown.
  r.add("update_product", cmd::kAppSession, [](const Context& ctx, const Args& a) {
    auto id = a.text("id");
    auto form = read_product_form(a);
    return handler::update_product(ctx, id, form);
  });
  r.add("delete_product", cmd::kAppSession,
        [](const Context& ctx, const Args& a) { return handler::delete_product(ctx, a.text("id")); });
}

}  // namespace varno::catalog
