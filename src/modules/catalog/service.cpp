// The catalog's services. Every write is one statement in autocommit mode; creates and updates read the
// row back and answer what they read. Foreign-key refusals become the entity's Russian sentence.
#include "modules/catalog/service.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"
#include "core/ulid.h"
#include "modules/catalog/queries.h"
#include "modules/catalog/validation.h"

namespace varno::catalog::service {

namespace {

// Every log line in this file carries this target. It is a literal, not derived from the C++
// namespace, so renaming the namespace leaves the logged target as it is.
constexpr std::string_view kTarget = "varno_lib::modules::catalog::service";

constexpr std::string_view kUnitEmpty = "Название единицы не может быть пустым";
constexpr std::string_view kCategoryEmpty = "Название категории не может быть пустым";
constexpr std::string_view kSupplierEmpty = "Название поставщика не может быть пустым";
constexpr std::string_view kPaymentMethodEmpty = "Название способа оплаты не может быть пустым";
constexpr std::string_view kProductEmpty = "Название товара не может быть пустым";
// One sentence covers both references of a product, because the mapping of a foreign-key refusal
// here does not tell whether the unit or the category was missing.
constexpr std::string_view kProductRefs = "Указанная единица измерения или категория не найдена";

// The trimmed name, or a WARN "service::<command> — empty name" and Validation(sentence) when nothing of it
// shows (blank, or only invisible format characters such as a zero-width space).
std::string require_name(std::string_view command, const std::string& raw, std::string_view sentence,
                         const log::Fields& warn_fields = {}) {
  std::string name = trim_white_space(raw);
  // The visibility test runs on the trimmed text and is stricter than an emptiness test: a name
  // made of one zero-width space is not an empty string, yet it is refused here.
  if (!has_visible_character(name)) {
    log::warn(kTarget, fmt::format("service::{} — empty name", command), warn_fields);
    throw AppError::validation(std::string(sentence));
  }
  return name;
}

// Last step of the creates: `row` is the read-back made after the insert. The write and the read
// are separate statements outside a transaction, so a missing row is possible if something deletes
// it in between; as the id was generated here and not typed by the caller, that is reported as an
// internal error, not as NotFound. The "created" line is logged only once the row has been read.
template <class R>
R created(std::optional<R> row, std::string_view word, std::string_view command, std::string_view id_field,
          const std::string& id) {
  if (!row) throw AppError::internal(fmt::format("{} not found after insert", word));
  log::info(kTarget, fmt::format("service::{} — created", command), {{id_field, id}});
  return std::move(*row);
}

// Counterpart of created() for updates. An update that matches no row has already thrown from the
// query, so an empty `row` here means the row went away between the update and the read-back; the
// caller gets NotFound in both cases.
template <class R>
R updated(std::optional<R> row, std::string_view word, std::string_view command, std::string_view id_field,
          const std::string& id) {
  if (!row) throw AppError::not_found(fmt::format("{} {}", word, quoted_input(id)));
  log::info(kTarget, fmt::format("service::{} — updated", command), {{id_field, id}});
  return std::move(*row);
}

// Shared path of the deletes. `run` does the one delete statement and may throw: a foreign-key
// refusal is turned into `sentence`, and the query itself raises NotFound for an unknown id, so no
// lookup comes first. The "deleted" line is reached only when `run` returned normally, which
// relies on rethrow_fk_mapped not returning.
template <class Run>
void delete_row(std::string_view command, std::string_view id_field, const std::string& id, std::string_view sentence,
                Run run) {
  log::debug(kTarget, fmt::format("service::{}", command), {{id_field, id}});
  try {
    run();
  } catch (...) {
    rethrow_fk_mapped(sentence);
  }
  log::info(kTarget, fmt::format("service::{} — deleted", command), {{id_field, id}});
}

// Units and categories: the same create and update over their own table. `word` names the entity in
// messages ("unit"), its id field ("unit_id") and its commands ("create_unit").
template <class R>
using FindById = std::optional<R> (*)(db::Pool&, const std::string&);
using WriteName = void (*)(db::Pool&, const std::string&, const std::string&);

// The name is checked before an id is generated or the database is touched, so a refused name
// leaves nothing behind. `insert` and `find` must work on the same table, since `find` looks up
// the id that `insert` has just written. The read-back supplies created_at, which is not among the
// values passed to the insert.
template <class R>
R create_named(db::Pool& pool, std::string_view word, std::string_view empty_sentence, const std::string& raw_name,
               WriteName insert, FindById<R> find) {
  const std::string command = fmt::format("create_{}", word), id_field = fmt::format("{}_id", word);
  std::string name = require_name(command, raw_name, empty_sentence);
  std::string id = new_ulid();
  log::debug(kTarget, fmt::format("service::{}", command), {{id_field, id}, {"name", name}});
  insert(pool, id, name);
  return created(find(pool, id), word, command, id_field, id);
}

// Unlike a create, the id is known before the name is checked, so the empty-name warning carries
// it. A blank name sent with an unknown id is answered with the validation error, because the row
// is first looked for by the update statement.
template <class R>
R update_named(db::Pool& pool, std::string_view word, std::string_view empty_sentence, const std::string& id,
               const std::string& raw_name, WriteName update, FindById<R> find) {
  const std::string command = fmt::format("update_{}", word), id_field = fmt::format("{}_id", word);
  std::string name = require_name(command, raw_name, empty_sentence, {{id_field, id}});
  log::debug(kTarget, fmt::format("service::{}", command), {{id_field, id}});
  update(pool, id, name);
  return updated(find(pool, id), word, command, id_field, id);
}

// Trims and checks a product form in the order the user sees the failures: name, unit, price, stock.
queries::ProductInput normalise(const queries::ProductInput& form, std::string_view command,
                                const log::Fields& warn_fields) {
  queries::ProductInput p;
  p.name = require_name(command, form.name, kProductEmpty, warn_fields);
  p.barcode = trim_to_optional(form.barcode);
  // Only emptiness is checked here. A unit id that is filled in but names no unit passes this step
  // and is caught by the foreign key at the write, where it becomes kProductRefs.
  p.unit_id = trim_white_space(form.unit_id);
  if (p.unit_id.empty()) throw AppError::validation("unit_id обязателен");
  // An absent category has to stay absent rather than become an empty string: a foreign key
  // ignores NULL but would look for a category whose id is the empty text.
  p.category_id = trim_to_optional(form.category_id);
  // Both texts are checked in one call and assigned together from its result. It comes after the
  // name and the unit, so a form with a blank name and a bad price reports the name.
  std::tie(p.price, p.min_stock) = validate_price_and_min_stock(form.price, form.min_stock);
  p.age_restricted = form.age_restricted;
  p.is_active = form.is_active;
  return p;
}

}  // namespace

std::vector<Unit> list_units(db::Pool& pool) {
  log::debug(kTarget, "service::list_units");
  return queries::get_all_units(pool);
}

std::vector<Category> list_categories(db::Pool& pool) {
  log::debug(kTarget, "service::list_categories");
  return queries::get_all_categories(pool);
}

std::vector<Supplier> list_suppliers(db::Pool& pool) {
  log::debug(kTarget, "service::list_suppliers");
  return queries::get_all_suppliers(pool);
}

// Inactive methods are in the list too, so a caller that wants only the usable ones has to look at
// is_active itself.
std::vector<PaymentMethod> list_payment_methods(db::Pool& pool) {
  log::debug(kTarget, "service::list_payment_methods");
  return queries::get_all_payment_methods(pool);
}

// Each product is turned into JSON and appended inside the callback, so only one record is held at
// a time while the text grows. The elements keep the query's name order. If reading fails midway,
// the exception discards `out`, and no partial list is answered.
cmd::ArrayText list_products(db::Pool& pool) {
  log::debug(kTarget, "service::list_products");
  cmd::ArrayText out;
  queries::get_all_products(pool, [&](const Product& p) { out.push_back(p.to_json()); });
  return out;
}

// The id is looked up untrimmed, so one with a stray space around it finds nothing and ends in
// NotFound.
Product get_product(db::Pool& pool, const std::string& id) {
  auto product = queries::find_product_by_id(pool, id);
  if (!product) throw AppError::not_found(fmt::format("product {}", quoted_input(id)));
  return std::move(*product);
}

Unit create_unit(db::Pool& pool, const std::string& name) {
  return create_named<Unit>(pool, "unit", kUnitEmpty, name, queries::create_unit, queries::find_unit_by_id);
}

Category create_category(db::Pool& pool, const std::string& name) {
  return create_named<Category>(pool, "category", kCategoryEmpty, name, queries::create_category,
                                queries::find_category_by_id);
}

// Written out instead of going through create_named, whose insert takes only an id and a name,
// while a supplier also has a phone. The phone is trimmed but its format is not checked here, and
// it is left out of the log lines.
Supplier create_supplier(db::Pool& pool, const std::string& raw_name, const std::optional<std::string>& raw_phone) {
  std::string name = require_name("create_supplier", raw_name, kSupplierEmpty);
  auto phone = trim_to_optional(raw_phone);
  std::string id = new_ulid();
  log::debug(kTarget, "service::create_supplier", {{"supplier_id", id}, {"name", name}});
  queries::create_supplier(pool, id, name, phone);
  return created(queries::find_supplier_by_id(pool, id), "supplier", "create_supplier", "supplier_id", id);
}

// There is no is_active parameter: the answer shows whatever state the stored row has, as read
// back after the insert. Log fields use the short key pm_id, while error messages use the word
// payment_method.
PaymentMethod create_payment_method(db::Pool& pool, const std::string& raw_name, bool is_cash) {
  std::string name = require_name("create_payment_method", raw_name, kPaymentMethodEmpty);
  std::string id = new_ulid();
  log::debug(kTarget, "service::create_payment_method", {{"pm_id", id}, {"name", name}, {"is_cash", is_cash}});
  queries::create_payment_method(pool, id, name, is_cash);
  return created(queries::find_payment_method_by_id(pool, id), "payment_method", "create_payment_method", "pm_id", id);
}

Unit update_unit(db::Pool& pool, const std::string& id, const std::string& name) {
  return update_named<Unit>(pool, "unit", kUnitEmpty, id, name, queries::update_unit, queries::find_unit_by_id);
}

Category update_category(db::Pool& pool, const std::string& id, const std::string& name) {
  return update_named<Category>(pool, "category", kCategoryEmpty, id, name, queries::update_category,
                                queries::find_category_by_id);
}

// The phone given here is passed on as the new value without reading the stored one, so leaving it
// out is not a request to keep the old number.
Supplier update_supplier(db::Pool& pool, const std::string& id, const std::string& raw_name,
                         const std::optional<std::string>& raw_phone) {
  std::string name = require_name("update_supplier", raw_name, kSupplierEmpty, {{"supplier_id", id}});
  auto phone = trim_to_optional(raw_phone);
  log::debug(kTarget, "service::update_supplier", {{"supplier_id", id}});
  queries::update_supplier(pool, id, name, phone);
  return updated(queries::find_supplier_by_id(pool, id), "supplier", "update_supplier", "supplier_id", id);
}

// Both flags are passed to the update on each call, so a caller that only renames a method must
// send their current values as well. They are adjacent bools, and the compiler will not notice if
// they are swapped.
PaymentMethod update_payment_method(db::Pool& pool, const std::string& id, const std::string& raw_name, bool is_cash,
                                    bool is_active) {
  std::string name = require_name("update_payment_method", raw_name, kPaymentMethodEmpty, {{"pm_id", id}});
  log::debug(kTarget, "service::update_payment_method", {{"pm_id", id}});
  queries::update_payment_method(pool, id, name, is_cash, is_active);
  return updated(queries::find_payment_method_by_id(pool, id), "payment_method", "update_payment_method", "pm_id", id);
}

// The form is checked before the id exists, which is why normalise gets no warning fields. From
// there on only the cleaned copy `p` is used, so the untrimmed form never reaches the query.
Product create_product(db::Pool& pool, const queries::ProductInput& form) {
  queries::ProductInput p = normalise(form, "create_product", {});
  std::string id = new_ulid();
  log::debug(kTarget, "service::create_product",
             {{"product_id", quoted_input(id)},
              {"name", p.name},
              {"price", p.price},
              {"min_stock", p.min_stock},
              {"age_restricted", p.age_restricted}});
  // Only the insert is inside the try: a missing unit or category shows up there as a foreign-key
  // refusal, whereas a failure of the read-back below keeps its own error.
  try {
    queries::create_product(pool, id, p);
  } catch (...) {
    rethrow_fk_mapped(kProductRefs);
  }
  return created(queries::find_product_by_id(pool, id), "product", "create_product", "product_id", id);
}

// The new values come from the form alone and are not merged with the stored row. A caller that
// leaves a ProductInput member unset therefore sends its default: is_active, for example, goes out
// as true even if the product was inactive.
Product update_product(db::Pool& pool, const std::string& id, const queries::ProductInput& form) {
  queries::ProductInput p = normalise(form, "update_product", {{"product_id", quoted_input(id)}});
  log::debug(kTarget, "service::update_product",
             {{"product_id", quoted_input(id)},
              {"price", p.price},
              {"min_stock", p.min_stock},
              {"age_restricted", p.age_restricted}});
  try {
    queries::update_product(pool, id, p);
  } catch (...) {
    rethrow_fk_mapped(kProductRefs);
  }
  // The answer is read back because it holds more than the form does: the unit's and category's
  // names, the average cost and the count of sale lines.
  return updated(queries::find_product_by_id(pool, id), "product", "update_product", "product_id", id);
}

// The lambda may capture by reference because delete_row calls it before returning. The sentence
// reaches the user only when products still refer to the unit; the row then stays in place.
void delete_unit(db::Pool& pool, const std::string& id) {
  delete_row("delete_unit", "unit_id", id, "Невозможно удалить единицу: есть связанные товары",
             [&] { queries::delete_unit(pool, id); });
}

void delete_category(db::Pool& pool, const std::string& id) {
  delete_row("delete_category", "category_id", id, "Невозможно удалить категорию: есть связанные товары",
             [&] { queries::delete_category(pool, id); });
}

void delete_supplier(db::Pool& pool, const std::string& id) {
  delete_row("delete_supplier", "supplier_id", id, "Невозможно удалить поставщика: есть связанные записи",
             [&] { queries::delete_supplier(pool, id); });
}

void delete_payment_method(db::Pool& pool, const std::string& id) {
  delete_row("delete_payment_method", "pm_id", id, "Невозможно удалить способ оплаты: есть связанные записи",
             [&] { queries::delete_payment_method(pool, id); });
}

// A product whose delete is refused keeps its row, and its is_active flag can still be changed
// through update_product.
void delete_product(db::Pool& pool, const std::string& id) {
  delete_row("delete_product", "product_id", id, "Невозможно удалить товар: есть связанные записи",
             [&] { queries::delete_product(pool, id); });
}

}  // namespace varno::catalog::service
