// A database with a small shop in it for the selling tests: an owner and two cashiers, a unit, a cash and
// a card payment method, and helpers that add products with stock and call the shift and sale commands.
// Rows are written by SQL, as the catalog and inventory commands would leave them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ulid.h"
#include "modules/inventory/queries.h"
#include "support/fixture.h"

namespace varno::test {

class ShopFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    owner_ = add_user("Владелец", "owner");
    cashier_ = add_user("Айгуль", "cashier");
    other_cashier_ = add_user("Ерлан", "cashier");
    unit_ = insert("INSERT INTO units (id, name) VALUES (?, 'шт')");
    cash_ = insert("INSERT INTO payment_methods (id, name, is_cash) VALUES (?, 'Наличные', 1)");
    card_ = insert("INSERT INTO payment_methods (id, name, is_cash) VALUES (?, 'Карта', 0)");
  }

  // A product at `price` with `stock` received at `avg_cost` (no movement for a stock of "0").
  std::string add_product(const std::string& name, const std::string& price, const std::string& stock = "0",
                          const std::string& avg_cost = "0", std::optional<std::string> barcode = std::nullopt) {
    std::string id = new_id();
    {
      auto conn = state_->pool->acquire();
      conn->execute("INSERT INTO products (id, name, barcode, unit_id, price, avg_cost) VALUES (?, ?, ?, ?, ?, ?)", id,
                    name, barcode, unit_, price, avg_cost);
    }
    if (stock != "0") add_stock(id, stock, avg_cost);
    return id;
  }

  void add_stock(const std::string& product_id, const std::string& quantity, const std::string& cost = "0") {
    auto conn = state_->pool->acquire();
    conn->execute(
        "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type) "
        "VALUES (?, ?, ?, ?, 'receipt')",
        new_id(), product_id, quantity, cost);
  }

  // The stored POS setting; nullopt removes the row (as on a fresh database).
  void set_block_zero_stock(const std::optional<std::string>& value) {
    auto conn = state_->pool->acquire();
    conn->execute("DELETE FROM store_settings WHERE key = 'block_zero_stock'");
    if (value) conn->execute("INSERT INTO store_settings (key, value) VALUES ('block_zero_stock', ?)", *value);
  }

  // Logs the user in and opens a shift for them; answers the shift id.
  std::string open_shift_as(const std::string& user_id) {
    login_as(user_id);
    auto a = call("open_shift", {{"userId", user_id}});
    EXPECT_TRUE(a.ok) << a.value.dump();
    return a.ok ? a.value["id"].get<std::string>() : std::string();
  }

  static nlohmann::json line(const std::string& product_id, const std::string& qty, const std::string& price) {
    return {{"productId", product_id}, {"quantity", qty}, {"pricePerUnit", price}};
  }
  static nlohmann::json pay(const std::string& method_id, const std::string& amount, const std::string& tendered = "") {
    return {{"paymentMethodId", method_id}, {"amount", amount}, {"amountTendered", tendered}};
  }

  Answer sell(const std::string& shift_id, const nlohmann::json& lines, const nlohmann::json& payments,
              bool allow_negative_stock = false) {
    return call("create_sale", {{"shiftId", shift_id},
                                {"lines", lines},
                                {"payments", payments},
                                {"allowNegativeStock", allow_negative_stock}});
  }

  // Rows that any sale or cancellation writes, for "nothing was written" checks.
  std::int64_t document_rows() {
    return count("sales") + count("sale_lines") + count("sale_payments") + count("sale_cancellations") +
           count("SELECT COUNT(*) FROM stock_movements WHERE movement_type IN ('sale', 'cancellation')");
  }

  // Current stock as the stock journal sums it, in its decimal text.
  std::string stock_of(const std::string& product_id) {
    auto conn = state_->pool->acquire();
    return inventory::queries::get_current_stock(*conn, product_id).to_string();
  }

  std::string owner_, cashier_, other_cashier_, unit_, cash_, card_;

 private:
  static std::string new_id() { return new_ulid(); }
  std::string insert(const std::string& sql_with_id) {
    std::string id = new_id();
    auto conn = state_->pool->acquire();
    conn->execute(sql_with_id, id);
    return id;
  }
};

}  // namespace varno::test
