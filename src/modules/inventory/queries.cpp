// The inventory module's SQL and its DEBUG events: stock journal, receipts, write-offs, stock levels.
// Amounts are summed here with exact decimals, never with the database's SUM.
#include "modules/inventory/queries.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "db/error.h"

namespace varno::inventory::queries {

namespace {
constexpr std::string_view kTarget = "varno_lib::modules::inventory::queries";
}  // namespace

Decimal read_stored_decimal(std::string_view text) {
  auto value = Decimal::parse(text);
  if (!value) {
    log::error(kTarget, "[FIX:stock-decimal] invalid stored decimal");
    throw AppError::internal("Invalid decimal in database");
  }
  return *value;
}

// ---- stock journal ----

StockMovement insert_movement(db::Connection& conn, const std::string& id, const std::string& product_id,
                              const Decimal& quantity, const Decimal& cost_per_unit,
                              const std::string& movement_type, const std::optional<std::string>& document_id) {
  log::debug(kTarget, fmt::format("[inventory::queries] insert_movement id={} product_id={} qty={} type={}", id,
                                  product_id, quantity.to_string(), movement_type));
  conn.execute(
      "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      id, product_id, quantity.to_string(), cost_per_unit.to_string(), movement_type, document_id);
  auto st = conn.prepare(
      "SELECT id, product_id, quantity, cost_per_unit, movement_type, document_id, created_at "
      "FROM stock_movements WHERE id = ?");
  st.bind(1, id);
  if (!st.step()) throw db::DbError::no_row();
  return StockMovement{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.opt_text(5), st.text(6)};
}

Decimal sum_stock_quantities(const std::vector<std::string>& quantities) {
  Decimal total;
  for (const auto& text : quantities) {
    auto sum = total.checked_add(read_stored_decimal(text));
    if (!sum) throw AppError::internal("Stock overflow");
    total = *sum;
  }
  return total;
}

Decimal get_current_stock(db::Connection& conn, const std::string& product_id) {
  log::debug(kTarget, fmt::format("[inventory::queries] get_current_stock product_id={}", product_id));
  std::vector<std::string> quantities;
  {
    auto st = conn.prepare("SELECT quantity FROM stock_movements WHERE product_id = ?");
    st.bind(1, product_id);
    while (st.step()) quantities.push_back(st.text(0));
  }
  Decimal total = sum_stock_quantities(quantities);
  log::debug(kTarget,
             fmt::format("[inventory::queries] get_current_stock product_id={} -> {}", product_id, total.to_string()));
  return total;
}

void ensure_product_active(db::Connection& conn, const std::string& product_id) {
  auto st = conn.prepare("SELECT EXISTS(SELECT 1 FROM products WHERE id = ? AND is_active = 1)");
  st.bind(1, product_id);
  bool active = st.step() && st.flag(0);
  if (active) return;
  log::warn(kTarget, "[FIX:document-validation] product unavailable", {{"product_id", product_id}});
  throw AppError::validation("Товар недоступен");
}

Decimal get_product_avg_cost(db::Connection& conn, const std::string& product_id) {
  log::debug(kTarget, fmt::format("[inventory::queries] get_product_avg_cost product_id={}", product_id));
  std::string text;
  {
    auto st = conn.prepare("SELECT avg_cost FROM products WHERE id = ?");
    st.bind(1, product_id);
    if (!st.step()) throw db::DbError::no_row();
    text = st.text(0);
  }
  Decimal cost = read_stored_decimal(text);
  log::debug(kTarget,
             fmt::format("[inventory::queries] get_product_avg_cost product_id={} -> {}", product_id, cost.to_string()));
  return cost;
}

}  // namespace varno::inventory::queries
