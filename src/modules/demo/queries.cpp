// The demo module's statements.
#include "modules/demo/queries.h"

namespace varno::demo::queries {

namespace {

// Counts the rows of the reference tables and adds single rows to them, taking a connection from
// the pool for each call. The three counts share one helper that reads the first column of a fixed
// query. The inserts bind their values as parameters and take the new row's id from the caller.
std::int64_t count(db::Pool& pool, std::string_view sql) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  // COUNT(*) yields one row even for an empty table, so this branch means the read itself went
  // wrong.
  if (!st.step()) throw db::DbError::no_row();
  return st.int64(0);
}

}  // namespace

std::int64_t count_units(db::Pool& pool) { return count(pool, "SELECT COUNT(*) FROM units"); }

std::int64_t count_categories(db::Pool& pool) { return count(pool, "SELECT COUNT(*) FROM categories"); }

std::int64_t count_payment_methods(db::Pool& pool) { return count(pool, "SELECT COUNT(*) FROM payment_methods"); }

void insert_demo_category(db::Pool& pool, const std::string& id, const std::string& name) {
  pool.acquire()->execute("INSERT INTO categories (id, name) VALUES (?, ?)", id, name);
}

void insert_demo_unit(db::Pool& pool, const std::string& id, const std::string& name) {
  pool.acquire()->execute("INSERT INTO units (id, name) VALUES (?, ?)", id, name);
}

void insert_demo_payment_method(db::Pool& pool, const std::string& id, const std::string& name, bool is_cash) {
  pool.acquire()->execute("INSERT INTO payment_methods (id, name, is_cash) VALUES (?, ?, ?)", id, name, is_cash);
}

}  // namespace varno::demo::queries
