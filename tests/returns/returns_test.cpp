// Full returns through the dispatcher: stock and refunds, the refusal order with nothing written, the
// returning cashier's shift totals, an injected fault, and two returns of one sale racing.
#include <gtest/gtest.h>

#include <thread>

#include "core/log.h"
#include "support/shop_fixture.h"

namespace varno {
namespace {

using nlohmann::json;

// Each test starts from one sale of 2 x 150.00 + 2.5 x 400 = 1300, made in the first cashier's
// shift and paid 800.00 in cash and 500 by card. A second cashier has an open shift of their own,
// so the tests can tell the shift that sold from the shift that returns. Stock after the sale is
// 10 - 2 = 8 for bread and 5.5 - 2.5 = 3.0 for milk.
class ReturnsTest : public test::ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    bread_ = add_product("Хлеб", "150.00", "10", "90.5");
    milk_ = add_product("Молоко", "400", "5.5", "300");
    shift_a_ = open_shift_as(cashier_);
    auto sale = sell(shift_a_, json::array({line(bread_, "2", "150.00"), line(milk_, "2.5", "400")}),
                     json::array({pay(cash_, "800.00", "1000"), pay(card_, "500")}));
    EXPECT_TRUE(sale.ok) << sale.value.dump();
    sale_ = sale.value["sale"]["id"];
    total_ = sale.value["sale"]["total"];
    // Opened last on purpose: FullReturnEndToEnd returns into this shift without logging in first,
    // so it relies on the second cashier's session being left active here.
    shift_b_ = open_shift_as(other_cashier_);
    // Only the cashier whose shift made the sale, or one with reports access, may return it.
    sql("UPDATE role_permissions SET enabled = 1 WHERE permission = 'screen.reports'");
  }
  test::Answer ret(const std::string& sale, const std::string& shift, const json& payments) {
    return call("create_return", {{"saleId", sale}, {"shiftId", shift}, {"payments", payments}});
  }
  static json refund(const std::string& method, const std::string& amount) {
    return {{"paymentMethodId", method}, {"amount", amount}};
  }
  // Adds up the rows a return writes, so zero means that none of the three tables nor the stock
  // movements got any. Movements are filtered by type to keep those of other operations out of the
  // sum.
  std::int64_t return_rows() {
    return count("returns") + count("return_lines") + count("return_payments") +
           count("SELECT COUNT(*) FROM stock_movements WHERE movement_type = 'return'");
  }
  std::string bread_, milk_, shift_a_, shift_b_, sale_, total_;
};

TEST_F(ReturnsTest, FullReturnEndToEnd) {
  EXPECT_EQ(stock_of(bread_), "8");
  EXPECT_EQ(stock_of(milk_), "3.0");
  // Changed between the sale and the return, so a 95 on the movement can only come from the
  // product row as it stands when the goods come back.
  sql("UPDATE products SET avg_cost = '95' WHERE id = '" + bread_ + "'");
  // The split differs from the sale's 800.00 and 500: only the sum has to match, and more cash may
  // go back than was paid in cash.
  auto a = ret(sale_, shift_b_, json::array({refund(cash_, "1000"), refund(card_, "300.00")}));
  ASSERT_TRUE(a.ok) << a.value.dump();
  EXPECT_EQ(a.value["ret"]["saleId"], sale_);
  EXPECT_EQ(a.value["ret"]["shiftId"], shift_b_);
  EXPECT_EQ(a.value["ret"]["total"], total_);
  ASSERT_EQ(a.value["lines"].size(), 2u);
  ASSERT_EQ(a.value["payments"].size(), 2u);
  EXPECT_EQ(a.value["payments"][0]["amount"], "1000");
  EXPECT_EQ(a.value["payments"][1]["paymentMethodName"], "Карта");
  // Stock is back at its pre-sale values; the movements carry the cost at the time of the return.
  EXPECT_EQ(stock_of(bread_), "10");
  EXPECT_EQ(stock_of(milk_), "5.5");
  EXPECT_EQ(scalar("SELECT cost_per_unit FROM stock_movements WHERE movement_type = 'return' AND product_id = '" +
                   bread_ + "'"),
            "95");
  auto listed = call("list_sale_returns", {{"saleId", sale_}});
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value[0], a.value["ret"]);
  auto detail = call("get_return_detail", {{"returnId", a.value["ret"]["id"]}});
  // Reading the return back must give the same document as the answer that created it, lines and
  // payments included.
  EXPECT_EQ(detail.value, a.value);
  EXPECT_TRUE(call("get_sale_detail", {{"saleId", sale_}}).value["sale"]["hasReturn"].get<bool>());

  // The amount would be right for a first return, so the earlier return is the only reason left to
  // refuse.
  auto again = ret(sale_, shift_b_, json::array({refund(cash_, "1300.00")}));
  EXPECT_EQ(again.error_message(), "По этой продаже уже оформлен возврат");

  // The refund nets in the returning cashier's shift, not in the one that sold.
  auto closed = call("close_shift", {{"shiftId", shift_b_}});
  ASSERT_TRUE(closed.ok) << closed.value.dump();
  // Refunds count as negative takings: -1000 in cash and -300.00 by card make -1300.00, with no
  // sale counted.
  EXPECT_EQ(closed.value["totals"].dump(),
            R"({"cashTotal":"-1000","grandTotal":"-1300.00","noncashTotal":"-300.00","salesCount":0})");
  login_as(cashier_);
  auto seller = call("close_shift", {{"shiftId", shift_a_}});
  ASSERT_TRUE(seller.ok) << seller.value.dump();
  // The seller's shift keeps its full 1300.00 although the sale was returned. Its cash is the
  // 800.00 paid, not the 1000 passed beside it.
  EXPECT_EQ(seller.value["totals"].dump(),
            R"({"cashTotal":"800.00","grandTotal":"1300.00","noncashTotal":"500","salesCount":1})");
}

// Several cases break a later rule too, which pins the order: another user's shift and a cancelled
// sale are both sent with empty payments, yet the shift or the sale is what gets reported.
TEST_F(ReturnsTest, RefusalsInOrderAndNothingWritten) {
  login_as(owner_);
  // This one shift serves two refusals: its sale is cancelled for the cancelled-sale case, and the
  // shift itself is then marked closed for the check after the loop.
  auto cancelled_sale_shift = open_shift_as(owner_);
  auto cancelled =
      sell(cancelled_sale_shift, json::array({line(bread_, "1", "150.00")}), json::array({pay(cash_, "150.00")}));
  ASSERT_TRUE(cancelled.ok) << cancelled.value.dump();
  std::string cancelled_id = cancelled.value["sale"]["id"];
  ASSERT_TRUE(call("cancel_sale", {{"saleId", cancelled_id}}).ok);
  std::string closed_shift = cancelled_sale_shift;
  sql("UPDATE shifts SET status = 'closed' WHERE id = '" + closed_shift + "'");
  // Only the card is switched off, after the sale in SetUp has used it, so cash refunds still work
  // in the other cases and in the final return.
  sql("UPDATE payment_methods SET is_active = 0 WHERE id = '" + card_ + "'");
  login_as(other_cashier_);
  struct Case {
    const char* name;
    std::string sale, shift;
    // Payments are chosen so that one rule alone can refuse them. 1299.995 + 0.005 makes exactly
    // 1300, so only the limit of two decimal places stops it; the inactive card carries the full
    // 1300.00. An empty list has no rule of its own and fails because its sum, 0, is not 1300.
    json payments;
    const char* type;
    std::string message;
  } cases[] = {
      {"unknown shift before unknown sale", "nope", "nope", json::array(), "NotFound", "Record not found"},
      {"another user's shift", sale_, shift_a_, json::array(), "Unauthorized", "errors.access_denied"},
      {"unknown sale", "nope", shift_b_, json::array(), "NotFound", "Record not found"},
      {"cancelled sale before payments", cancelled_id, shift_b_, json::array(), "Validation",
       "Нельзя оформить возврат по отмененной продаже"},
      {"letters", sale_, shift_b_, json::array({refund(cash_, "abc")}), "Validation",
       "Некорректная сумма возврата: abc"},
      // Ten megabytes are quoted as their first 200 characters, and logged no longer.
      {"ten megabytes of letters", sale_, shift_b_, json::array({refund(cash_, std::string(10 << 20, 'x'))}),
       "Validation", "Некорректная сумма возврата: " + std::string(200, 'x') + "…"},
      {"a sale id of ten megabytes", std::string(10 << 20, 'x'), shift_b_, json::array(), "NotFound",
       "Record not found"},
      {"inactive method", sale_, shift_b_, json::array({refund(card_, "1300.00")}), "Validation",
       "Способ оплаты недоступен"},
      {"three decimals", sale_, shift_b_, json::array({refund(cash_, "1299.995"), refund(cash_, "0.005")}),
       "Validation", "Некорректная сумма возврата"},
      {"negative", sale_, shift_b_, json::array({refund(cash_, "-5")}), "Validation", "Некорректная сумма возврата"},
      {"empty payments", sale_, shift_b_, json::array(), "Validation", "Сумма возврата не совпадает с суммой продажи"},
      {"one tiyn short", sale_, shift_b_, json::array({refund(cash_, "1299.99")}), "Validation",
       "Сумма возврата не совпадает с суммой продажи"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::Capture capture;
    auto a = ret(c.sale, c.shift, c.payments);
    EXPECT_EQ(a.error_type(), c.type);
    EXPECT_EQ(a.error_message(), c.message);
    // Checked after each case, so a row left behind is blamed on the case that wrote it.
    EXPECT_EQ(return_rows(), 0);
    for (const auto& e : capture.events()) {
      // The limit is in bytes, not characters. The shortened message fits easily: 54 bytes of
      // prefix, 200 letters and 3 bytes for the ellipsis make 257.
      EXPECT_LE(e.message.size(), 1000u) << e.message.substr(0, 100);
      for (const auto& f : e.fields) EXPECT_LE(f.value.size(), 1000u) << e.message << " " << f.name;
    }
  }
  // The closed shift belongs to the owner, so the owner must be logged in; from another session
  // the refusal would be about access instead.
  login_as(owner_);
  auto closed = ret(sale_, closed_shift, json::array({refund(cash_, "1300")}));
  EXPECT_EQ(closed.error_message(), "Смена закрыта или не найдена");
  EXPECT_EQ(return_rows(), 0);
  // 100.500 passes the two-places rule by value and is stored as typed.
  login_as(other_cashier_);
  // 1199.500 + 100.5 + 0 equals 1300 by value. The zero refund is accepted and keeps its own
  // entry, hence three payments.
  auto ok = ret(sale_, shift_b_, json::array({refund(cash_, "1199.500"), refund(cash_, "100.5"), refund(cash_, "0")}));
  ASSERT_TRUE(ok.ok) << ok.value.dump();
  EXPECT_EQ(ok.value["payments"][0]["amount"], "1199.500");
  EXPECT_EQ(ok.value["payments"].size(), 3u);
}

// A refund may be written as an object or as an array in field order, method then amount. A
// one-element array is refused for its length and an object without the method for the missing
// field, while the full pair makes a real return.
TEST_F(ReturnsTest, ArgumentShapesOfRefundPayments) {
  login_as(other_cashier_);
  auto a = call("create_return",
                {{"saleId", sale_}, {"shiftId", shift_b_}, {"payments", json::array({json::array({cash_})})}});
  EXPECT_EQ(a.error_text(),
            "invalid args `payments` for command `create_return`: invalid length 1, expected struct "
            "CreateReturnPayment with 2 elements");
  // The nested braces build an array holding one object, which has only an amount.
  auto b = call("create_return", {{"saleId", sale_}, {"shiftId", shift_b_}, {"payments", {{{"amount", "1"}}}}});
  EXPECT_EQ(b.error_text(), "invalid args `payments` for command `create_return`: missing field `paymentMethodId`");
  auto c =
      call("create_return",
           {{"saleId", sale_}, {"shiftId", shift_b_}, {"payments", json::array({json::array({cash_, "1300.00"})})}});
  EXPECT_TRUE(c.ok) << c.value.dump();
}

// The trigger compares the stored text, so the refund of 1000 passes and the one written "300"
// aborts. The sum is a correct 1300, so validation lets the call through and the failure comes
// from the database. In SQLite, ABORT undoes only the failing statement, so the empty tables show
// that the whole return was rolled back.
TEST_F(ReturnsTest, InjectedFaultInTheLastInsertLeavesNoRow) {
  sql("CREATE TRIGGER fail_refund BEFORE INSERT ON return_payments WHEN NEW.amount = '300' "
      "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
  login_as(other_cashier_);
  auto a = ret(sale_, shift_b_, json::array({refund(cash_, "1000"), refund(cash_, "300")}));
  EXPECT_EQ(a.error_type(), "Database");
  EXPECT_NE(a.error_message().find("injected"), std::string::npos);
  EXPECT_EQ(return_rows(), 0);
  // Still the level after the sale, 8 and not 10: the restocking was undone too.
  EXPECT_EQ(stock_of(bread_), "8");
}

TEST_F(ReturnsTest, TwoConcurrentReturnsOfOneSaleGiveExactlyOne) {
  // Both threads use this one session, so the login has to come before they start.
  login_as(other_cashier_);
  // Each answer is written by one thread and read only after both joins, so no lock is needed.
  test::Answer first, second;
  std::thread t1([&] { first = ret(sale_, shift_b_, json::array({refund(cash_, "1300.00")})); });
  std::thread t2([&] { second = ret(sale_, shift_b_, json::array({refund(card_, "1300.00")})); });
  t1.join();
  t2.join();
  // Unequal flags mean exactly one success, whichever thread wins.
  EXPECT_NE(first.ok, second.ok);
  const auto& loser = first.ok ? second : first;
  // The loser gets the same refusal as a repeated return made later, not a database error.
  EXPECT_EQ(loser.error_message(), "По этой продаже уже оформлен возврат");
  EXPECT_EQ(count("returns"), 1);
  // The goods come back once, 8 + 2 = 10; a second restocking would give 12.
  EXPECT_EQ(stock_of(bread_), "10");
}

}  // namespace
}  // namespace varno
