// A database with one unit, a supplier and an owner logged in, and helpers that add products and journal
// rows by SQL, for the inventory tests.
#pragma once

#include <string>
#include <vector>

#include "support/fixture.h"

namespace varno::test {

// A document request that must be refused with Validation and this message.
struct Refusal {
  const char* name;
  std::vector<nlohmann::json> lines;
  const char* message;
};

class InventoryFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    sql("INSERT INTO units (id, name) VALUES ('u1', 'шт');"
        "INSERT INTO suppliers (id, name) VALUES ('s1', 'ТОО Поставщик');");
    owner_ = add_user("Owner", "owner", "x");
    cashier_ = add_user("Cashier", "cashier", "x");
    login_as(owner_);
  }

  void product(const std::string& id, const std::string& name = "Товар", const std::string& avg_cost = "0",
               bool active = true) {
    sql("INSERT INTO products (id, name, unit_id, avg_cost, is_active) VALUES ('" + id + "', '" + name + "', 'u1', '" +
        avg_cost + "', " + (active ? "1" : "0") + ")");
  }
  void movement(const std::string& product_id, const std::string& quantity, const std::string& type = "receipt") {
    static int n = 0;
    sql("INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id) "
        "VALUES ('m" +
        std::to_string(++n) + "', '" + product_id + "', '" + quantity + "', '0', '" + type + "', 'doc')");
  }
  // A document command (receive_goods, write_off) with these lines and any other keys.
  Answer document(const std::string& command, const std::vector<nlohmann::json>& lines,
                  const nlohmann::json& extra = nlohmann::json::object()) {
    nlohmann::json args = extra;
    args["lines"] = nlohmann::json(lines);
    return call(command, args);
  }
  void expect_refusals(const std::string& command, const std::vector<Refusal>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      auto a = document(command, c.lines);
      EXPECT_EQ(a.error_type(), "Validation");
      EXPECT_EQ(a.error_message(), c.message);
    }
  }
  std::string avg_cost(const std::string& product_id) {
    return scalar("SELECT avg_cost FROM products WHERE id = '" + product_id + "'");
  }
  std::int64_t document_rows() {
    return count("receipts") + count("receipt_lines") + count("writeoffs") + count("writeoff_lines") +
           count("stock_movements");
  }

  std::string owner_, cashier_;
};

}  // namespace varno::test
