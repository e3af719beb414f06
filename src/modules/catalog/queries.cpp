// The catalog's statements. Each function logs its DEBUG line, then runs one statement on a connection of
// its own; SQL failures propagate as db::DbError.
#include "modules/catalog/queries.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"
#include "modules/catalog/sale_line_counts.h"

namespace varno::catalog::queries {

namespace {

// Target of the DEBUG lines in this file, distinct from the handler's, so the two layers can be
// filtered apart in the log.
constexpr std::string_view kTarget = "varno_lib::modules::catalog::queries";

// Reads at most one row and relies on `id` being unique in the table. R::from_row turns the
// current row into an R, so the statement's columns and from_row have to be changed together.
template <class R>
std::optional<R> fetch_one(db::Pool& pool, std::string_view sql, const std::string& id) {
  // The connection is declared before the statement: locals are destroyed in reverse order, so the
  // statement is gone before its connection is given up.
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  // The statement must have exactly one placeholder; bind positions count from 1.
  st.bind(1, id);
  // An unknown id is an empty answer here, not an error, unlike in write_row.
  if (!st.step()) return std::nullopt;
  return R::from_row(st);
}

// Collects the whole result in memory, which suits the short lists; the products go through a
// callback instead. An empty table gives an empty vector.
template <class R>
std::vector<R> fetch_all(db::Pool& pool, std::string_view sql) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  std::vector<R> rows;
  while (st.step()) rows.push_back(R::from_row(st));
  return rows;
}

// Runs an UPDATE or DELETE of one row; no row matched is NotFound "<entity> <id>".
template <class... A>
void write_row(db::Pool& pool, std::string_view entity, const std::string& id, std::string_view sql,
               const A&... binds) {
  // The id is passed apart from `binds` because it names the row in the error; the statement's own
  // id must be among `binds`, at the place of its "?". The unit update therefore passes id twice:
  // before the statement for the message, and after the name for the WHERE.
  auto conn = pool.acquire();
  // SQLite counts the rows an UPDATE matched even when the new values equal the old, so saving an
  // unchanged form is not reported as NotFound. A constraint failure comes out as db::DbError
  // instead.
  if (conn->execute(sql, binds...) == 0) throw AppError::not_found(fmt::format("{} {}", entity, quoted_input(id)));
}

// `entity` serves both the log and the error: "unit" gives "queries::delete_unit" and NotFound
// text that starts with "unit".
void delete_row(db::Pool& pool, std::string_view entity, std::string_view id_field, const std::string& id,
                std::string_view sql) {
  log::debug(kTarget, fmt::format("queries::delete_{}", entity), {{id_field, id}});
  // The first id is for the error text, the last one is the statement's single bind.
  write_row(pool, entity, id, sql, id);
}

// Every product; its sale-line count comes from the counts kept in memory (SaleLineCounts), not from the
// statement: even through the index on sale_lines (product_id), counting them all is a pass over every line.
constexpr std::string_view kAllProducts =
    "SELECT p.id, p.name, p.barcode,\n"
    "p.unit_id, u.name AS unit_name,\n"
    "p.category_id, c.name AS category_name,\n"
    "p.avg_cost, p.price, p.min_stock, p.age_restricted, p.is_active, p.created_at,\n"
    "0 AS sales_count\n"
    "FROM products p\n"
    "JOIN units u ON u.id = p.unit_id\n"
    "LEFT JOIN categories c ON c.id = p.category_id\n"
    "ORDER BY p.name";

// One product: its own lines are one stretch of the index on sale_lines (product_id).
constexpr std::string_view kProductById =
    "SELECT p.id, p.name, p.barcode,\n"
    "p.unit_id, u.name AS unit_name,\n"
    "p.category_id, c.name AS category_name,\n"
    "p.avg_cost, p.price, p.min_stock, p.age_restricted, p.is_active, p.created_at,\n"
    "COALESCE((SELECT COUNT(*) FROM sale_lines WHERE product_id = p.id), 0) AS sales_count\n"
    "FROM products p\n"
    "JOIN units u ON u.id = p.unit_id\n"
    "LEFT JOIN categories c ON c.id = p.category_id\n"
    "WHERE p.id = ?";

}  // namespace

// The finders return nullopt for an unknown id and leave it to the caller to decide whether that
// is an error.
std::optional<Unit> find_unit_by_id(db::Pool& pool, const std::string& id) {
  log::debug(kTarget, "queries::find_unit_by_id", {{"unit_id", id}});
  return fetch_one<Unit>(pool, "SELECT id, name, created_at FROM units WHERE id = ?", id);
}

std::optional<Category> find_category_by_id(db::Pool& pool, const std::string& id) {
  log::debug(kTarget, "queries::find_category_by_id", {{"category_id", id}});
  return fetch_one<Category>(pool, "SELECT id, name, created_at FROM categories WHERE id = ?", id);
}

std::optional<Supplier> find_supplier_by_id(db::Pool& pool, const std::string& id) {
  log::debug(kTarget, "queries::find_supplier_by_id", {{"supplier_id", id}});
  return fetch_one<Supplier>(pool, "SELECT id, name, phone, created_at FROM suppliers WHERE id = ?", id);
}

std::optional<PaymentMethod> find_payment_method_by_id(db::Pool& pool, const std::string& id) {
  log::debug(kTarget, "queries::find_payment_method_by_id", {{"pm_id", id}});
  return fetch_one<PaymentMethod>(
      pool, "SELECT id, name, is_cash, is_active, created_at FROM payment_methods WHERE id = ?", id);
}

// Here sales_count is computed by the statement, so no SaleLineCounts is involved. The join with
// units is an inner one: a product whose unit row was gone would look as if it did not exist,
// while a missing category just leaves the category columns NULL.
std::optional<Product> find_product_by_id(db::Pool& pool, const std::string& id) {
  log::debug(kTarget, "queries::find_product_by_id", {{"product_id", quoted_input(id)}});
  return fetch_one<Product>(pool, kProductById, id);
}

std::vector<Unit> get_all_units(db::Pool& pool) {
  log::debug(kTarget, "queries::get_all_units");
  return fetch_all<Unit>(pool, "SELECT id, name, created_at FROM units ORDER BY name");
}

std::vector<Category> get_all_categories(db::Pool& pool) {
  log::debug(kTarget, "queries::get_all_categories");
  return fetch_all<Category>(pool, "SELECT id, name, created_at FROM categories ORDER BY name");
}

std::vector<Supplier> get_all_suppliers(db::Pool& pool) {
  log::debug(kTarget, "queries::get_all_suppliers");
  return fetch_all<Supplier>(pool, "SELECT id, name, phone, created_at FROM suppliers ORDER BY name");
}

std::vector<PaymentMethod> get_all_payment_methods(db::Pool& pool) {
  log::debug(kTarget, "queries::get_all_payment_methods");
  return fetch_all<PaymentMethod>(pool,
                                  "SELECT id, name, is_cash, is_active, created_at FROM payment_methods ORDER BY name");
}

// Hands the products over one at a time in name order instead of collecting them. The reference
// given to `each` is to a loop local, so a callback that keeps a product must copy it. The
// callback runs with the connection held and the read transaction open, and slow work in it
// prolongs both.
void get_all_products(db::Pool& pool, const std::function<void(const Product&)>& each) {
  log::debug(kTarget, "queries::get_all_products");
  auto counts = SaleLineCounts::of(pool);
  auto conn = pool.acquire();
  // One read transaction: the counts are brought up to the state of the file that the list is read from.
  db::Transaction tx(conn, db::Transaction::Mode::Deferred);
  // A deferred transaction in SQLite fixes its view of the file at the first read, so the counts
  // and the list must both be read inside it, on this connection. Otherwise a product created and
  // sold between the two reads could be listed with a count that misses its sale line.
  counts->catch_up(*conn);
  auto st = conn->prepare(kAllProducts);
  while (st.step()) {
    Product p = Product::from_row(st);
    // The statement selects 0 for sales_count merely to give from_row the same columns as
    // kProductById. The real figure has to be put in before `each` sees the product; a product
    // sold on 3 lines would otherwise show 0.
    p.sales_count = counts->total(p.id);
    each(p);
  }
  // Nothing was written by the list itself; the commit ends the read transaction once the loop has
  // run the statement to its end. An exception from `each` skips this line.
  tx.commit();
}

// The view points at a constant literal, so it stays valid for the life of the program. Run on its
// own, the text yields 0 as every product's sales_count.
std::string_view all_products_sql() { return kAllProducts; }

// The id is chosen by the caller. created_at is not among the columns, so the schema supplies it,
// and the stored time is known only after reading the row back.
void create_unit(db::Pool& pool, const std::string& id, const std::string& name) {
  log::debug(kTarget, "queries::create_unit", {{"unit_id", id}, {"name", name}});
  // The connection is a temporary that lives to the end of the full expression, so it is held
  // throughout execute and given up at the semicolon.
  pool.acquire()->execute("INSERT INTO units (id, name) VALUES (?, ?)", id, name);
}

void create_category(db::Pool& pool, const std::string& id, const std::string& name) {
  log::debug(kTarget, "queries::create_category", {{"category_id", id}, {"name", name}});
  pool.acquire()->execute("INSERT INTO categories (id, name) VALUES (?, ?)", id, name);
}

void create_supplier(db::Pool& pool, const std::string& id, const std::string& name,
                     const std::optional<std::string>& phone) {
  log::debug(kTarget, "queries::create_supplier", {{"supplier_id", id}, {"name", name}});
  pool.acquire()->execute("INSERT INTO suppliers (id, name, phone) VALUES (?, ?, ?)", id, name, phone);
}

// A new method starts active: the 1 is fixed in the statement, and update_payment_method is where
// it can be switched off.
void create_payment_method(db::Pool& pool, const std::string& id, const std::string& name, bool is_cash) {
  log::debug(kTarget, "queries::create_payment_method", {{"pm_id", id}, {"name", name}, {"is_cash", is_cash}});
  pool.acquire()->execute("INSERT INTO payment_methods (id, name, is_cash, is_active) VALUES (?, ?, ?, 1)", id, name,
                          is_cash);
}

void create_product(db::Pool& pool, const std::string& id, const ProductInput& p) {
  log::debug(kTarget, "queries::create_product",
             {{"product_id", quoted_input(id)},
              {"name", p.name},
              {"price", p.price},
              {"min_stock", p.min_stock},
              {"age_restricted", p.age_restricted}});
  // Ten columns take nine binds, because avg_cost is the literal '0' between category_id and
  // price. It is text, like the other stored decimals, and ProductInput has no field for it.
  pool.acquire()->execute(
      "INSERT INTO products (id, name, barcode, unit_id, category_id, avg_cost, price, min_stock, age_restricted, "
      "is_active)\n         VALUES (?, ?, ?, ?, ?, '0', ?, ?, ?, ?)",
      id, p.name, p.barcode, p.unit_id, p.category_id, p.price, p.min_stock, p.age_restricted, p.is_active);
}

void update_unit(db::Pool& pool, const std::string& id, const std::string& name) {
  log::debug(kTarget, "queries::update_unit", {{"unit_id", id}});
  // The binds follow the placeholders: the name for SET, then the id for WHERE. Swapping them
  // would still compile, as both are strings.
  write_row(pool, "unit", id, "UPDATE units SET name = ? WHERE id = ?", name, id);
}

void update_category(db::Pool& pool, const std::string& id, const std::string& name) {
  log::debug(kTarget, "queries::update_category", {{"category_id", id}});
  write_row(pool, "category", id, "UPDATE categories SET name = ? WHERE id = ?", name, id);
}

// Both columns are written on each call, so the caller has to pass the current phone even when
// just the name changes.
void update_supplier(db::Pool& pool, const std::string& id, const std::string& name,
                     const std::optional<std::string>& phone) {
  log::debug(kTarget, "queries::update_supplier", {{"supplier_id", id}});
  write_row(pool, "supplier", id, "UPDATE suppliers SET name = ?, phone = ? WHERE id = ?", name, phone, id);
}

void update_payment_method(db::Pool& pool, const std::string& id, const std::string& name, bool is_cash,
                           bool is_active) {
  log::debug(kTarget, "queries::update_payment_method", {{"pm_id", id}});
  write_row(pool, "payment_method", id, "UPDATE payment_methods SET name = ?, is_cash = ?, is_active = ? WHERE id = ?",
            name, is_cash, is_active, id);
}

void update_product(db::Pool& pool, const std::string& id, const ProductInput& p) {
  log::debug(kTarget, "queries::update_product",
             {{"product_id", quoted_input(id)},
              {"price", p.price},
              {"min_stock", p.min_stock},
              {"age_restricted", p.age_restricted}});
  // Eight form fields, then the id for WHERE. avg_cost is deliberately absent from SET: editing a
  // product's price or name must leave its accumulated cost as it is.
  write_row(pool, "product", id,
            "UPDATE products SET name = ?, barcode = ?, unit_id = ?, category_id = ?, price = ?, min_stock = ?, "
            "age_restricted = ?, is_active = ?\n         WHERE id = ?",
            p.name, p.barcode, p.unit_id, p.category_id, p.price, p.min_stock, p.age_restricted, p.is_active, id);
}

// The statement does not ask whether products still use the unit; if the database refuses the
// delete, that surfaces as db::DbError, while an id that matches nothing is NotFound.
void delete_unit(db::Pool& pool, const std::string& id) {
  delete_row(pool, "unit", "unit_id", id, "DELETE FROM units WHERE id = ?");
}

void delete_category(db::Pool& pool, const std::string& id) {
  delete_row(pool, "category", "category_id", id, "DELETE FROM categories WHERE id = ?");
}

void delete_supplier(db::Pool& pool, const std::string& id) {
  delete_row(pool, "supplier", "supplier_id", id, "DELETE FROM suppliers WHERE id = ?");
}

// The entity is "payment_method" in the message and the error, but the logged field is "pm_id", as
// elsewhere in the catalog.
void delete_payment_method(db::Pool& pool, const std::string& id) {
  delete_row(pool, "payment_method", "pm_id", id, "DELETE FROM payment_methods WHERE id = ?");
}

// Removes the product's own row and touches no other table by itself; a reference that forbids it
// comes out as db::DbError.
void delete_product(db::Pool& pool, const std::string& id) {
  delete_row(pool, "product", "product_id", id, "DELETE FROM products WHERE id = ?");
}

}  // namespace varno::catalog::queries
