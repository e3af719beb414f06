// Cancelling a sale: only the owner, only a completed sale without a return in a still open shift; the
// sold quantities come back at today's average cost, and a refusal or fault leaves the sale as it was.
#include <gtest/gtest.h>

#include "support/shop_fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Each test sells through the real command as the cashier, switches to the owner and calls
// cancel_sale, then reads the answer and the rows behind it with plain SQL. The helper records one
// sale per call in the shared shift, so a test that needs sales in several states calls it again.
// States that are awkward to reach by command, such as a return, a closed shift or a changed
// average cost, are written straight into the tables.
class SaleCancelTest : public ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    shift_ = open_shift_as(cashier_);
    milk_ = add_product("Молоко", "100", "10", "70");
    bread_ = add_product("Хлеб", "50", "10", "30");
  }
  // Two lines of milk and one of bread, sold by the cashier; the owner is logged in afterwards.
  std::string sell_and_become_owner() {
    // The login is repeated here because an earlier call leaves the owner logged in.
    login_as(cashier_);
    // Milk stands on two lines so that a cancellation merging lines by product would show. The
    // payment is the exact total: 1 × 100 + 2.500 × 50 + 2 × 100 = 425. Stock drops from 10 to 7
    // for milk and to 7.5 for bread.
    auto a = sell(shift_, json::array({line(milk_, "1", "100"), line(bread_, "2.500", "50"), line(milk_, "2", "100")}),
                  json::array({pay(cash_, "425")}));
    // An ASSERT can't be used in a function that returns a value, so a refused sale is reported
    // here and the helper still goes on.
    EXPECT_TRUE(a.ok) << a.value.dump();
    login_as(owner_);
    return a.value["sale"]["id"];
  }
  std::string shift_, milk_, bread_;
};

TEST_F(SaleCancelTest, OwnerCancelsAndStockComesBackAtTodaysCost) {
  std::string sale = sell_and_become_owner();
  // Milk was added at a cost of 70. Moving the average after the sale makes the two candidate
  // costs differ, so the movements below show which one was taken.
  sql("UPDATE products SET avg_cost = '75.25' WHERE id = '" + milk_ + "'");

  auto a = call("cancel_sale", {{"saleId", sale}, {"reason", " ошибка кассира "}});

  ASSERT_TRUE(a.ok) << a.value.dump();
  std::string cancellation = a.value["cancellationId"];
  EXPECT_EQ(a.value, json({{"saleId", sale}, {"cancellationId", cancellation}, {"status", "cancelled"}}));
  // The reason is stored with its outer spaces, untrimmed. The length 20 is that of a UTC text
  // such as 2024-01-01T00:00:00Z. No WHERE is needed, as this test has a single sale.
  EXPECT_EQ(scalar("SELECT status || '|' || cancellation_reason || '|' || length(cancelled_at) FROM sales"),
            "cancelled| ошибка кассира |20");
  EXPECT_EQ(scalar("SELECT sale_id || '|' || reason FROM sale_cancellations WHERE id = '" + cancellation + "'"),
            sale + "| ошибка кассира ");
  // One movement per sale line, in line order: milk comes back as 1 and 2, not as 3, and bread
  // keeps the quantity text 2.500 and its own cost of 30.
  EXPECT_EQ(scalar("SELECT group_concat(quantity || '@' || cost_per_unit, ' ') FROM (SELECT * FROM stock_movements "
                   "WHERE movement_type = 'cancellation' AND document_id = '" +
                   cancellation + "' ORDER BY id)"),
            "1@75.25 2.500@30 2@75.25");
  EXPECT_EQ(stock_of(milk_), "10");
  EXPECT_EQ(stock_of(bread_), "10.000");
  // Lines and payments stay for audit; the shift's list and totals no longer count the sale.
  EXPECT_EQ(count("sale_lines"), 3);
  EXPECT_EQ(count("sale_payments"), 1);
  login_as(cashier_);
  EXPECT_EQ(call("list_shift_sales", {{"shiftId", shift_}}).value, json::array());
}

TEST_F(SaleCancelTest, ReasonAbsentOrEmpty) {
  std::string without = sell_and_become_owner();
  std::string empty = sell_and_become_owner();
  ASSERT_TRUE(call("cancel_sale", {{"saleId", without}, {"reason", nullptr}}).ok);
  ASSERT_TRUE(call("cancel_sale", {{"saleId", empty}, {"reason", ""}}).ok);
  // A null reason must end as NULL in both tables, while an empty one stays an empty text. The
  // brackets below tell them apart: joining NULL with || gives NULL, not "[]".
  EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE cancellation_reason IS NULL AND id = '" + without + "'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sale_cancellations WHERE reason IS NULL AND sale_id = '" + without + "'"), 1);
  EXPECT_EQ(scalar("SELECT '[' || cancellation_reason || ']' FROM sales WHERE id = '" + empty + "'"), "[]");
}

TEST_F(SaleCancelTest, RefusalsLeaveTheSaleAsItWas) {
  std::string sale = sell_and_become_owner();
  std::string cancelled = sell_and_become_owner();
  ASSERT_TRUE(call("cancel_sale", {{"saleId", cancelled}}).ok);
  std::string returned = sell_and_become_owner();
  sql("INSERT INTO returns (id, sale_id, shift_id, total) VALUES ('01RETURN000000000000000000', '" + returned + "', '" +
      shift_ + "', '425')");
  // Taken after the setup, so the three sales and the one cancellation are already in the baseline
  // and any later difference comes from a refused call.
  const auto rows_before = document_rows();
  struct Case {
    const char* name;
    std::optional<std::string> user;
    std::string sale_id;
    std::string type, message;
  };
  // The first two rows name a sale that could be cancelled, so the user alone causes the refusal.
  // The last three log in as the owner, so the state of the sale decides.
  const Case cases[] = {
      {"a cashier", cashier_, sale, "Unauthorized", "errors.access_denied"},
      {"nobody logged in", std::nullopt, sale, "Unauthorized", "errors.access_denied"},
      {"no such sale", owner_, "01NOSUCHSALE00000000000000", "NotFound", "sale 01NOSUCHSALE00000000000000"},
      {"already cancelled", owner_, cancelled, "Validation", "Продажа уже отменена"},
      {"has a return", owner_, returned, "Validation", "Нельзя отменить продажу, по которой уже оформлен возврат"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    login_as(c.user);
    auto a = call("cancel_sale", {{"saleId", c.sale_id}});
    EXPECT_EQ(a.error_type(), c.type);
    EXPECT_EQ(a.error_message(), c.message);
  }
  EXPECT_EQ(document_rows(), rows_before);

  // Once the shift is closed the shift check comes first, even for a sale already cancelled.
  sql("UPDATE shifts SET status = 'closed' WHERE id = '" + shift_ + "'");
  login_as(owner_);
  EXPECT_EQ(call("cancel_sale", {{"saleId", sale}}).error_message(), "Смена закрыта или не найдена");
  EXPECT_EQ(call("cancel_sale", {{"saleId", cancelled}}).error_message(), "Смена закрыта или не найдена");
  // The return check runs even before the shift check, so this text stays the same after the shift
  // is closed.
  EXPECT_EQ(call("cancel_sale", {{"saleId", returned}}).error_message(),
            "Нельзя отменить продажу, по которой уже оформлен возврат");
  EXPECT_EQ(scalar("SELECT status FROM sales WHERE id = '" + sale + "'"), "completed");
}

TEST_F(SaleCancelTest, FaultAtTheLastLineLeavesNoCancellation) {
  std::string sale = sell_and_become_owner();
  const auto rows_before = document_rows();
  // Only the third line has the quantity '2'; bread's '2.500' is a different text. The movements
  // of the first two lines are thus already inserted when the fault strikes. ABORT undoes just the
  // failing statement, so those rows disappear only if the whole transaction is rolled back.
  sql("CREATE TRIGGER fault BEFORE INSERT ON stock_movements WHEN NEW.movement_type = 'cancellation' AND "
      "NEW.quantity = '2' BEGIN SELECT RAISE(ABORT, 'injected fault'); END;");

  auto a = call("cancel_sale", {{"saleId", sale}});

  EXPECT_EQ(a.error_type(), "Database");
  EXPECT_EQ(document_rows(), rows_before);
  EXPECT_EQ(scalar("SELECT status FROM sales WHERE id = '" + sale + "'"), "completed");
  // Still the stock after the sale, 10 - 1 - 2 = 7: the milk of the first line did not come back
  // either.
  EXPECT_EQ(stock_of(milk_), "7");
}

}  // namespace
}  // namespace varno::test
