// Reading sales back: the detail of one sale (current catalog names, stored texts unchanged, lines by id,
// payments as stored) and a shift's completed sales, with who may read them.
#include <gtest/gtest.h>

#include "support/shop_fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Each test starts from one open shift and two products, sells a known basket through the back
// end, and then edits rows directly in SQL to reach states a plain sale does not give. The ids
// kept in the fixture's members link those edits to the later calls. Reads go through
// get_sale_detail and list_shift_sales, mostly as parsed JSON and once as raw text where key order
// matters. The last test replaces the logged-in user between reads to check access.
class SaleDetailTest : public ShopFixture {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the lines below already use its cashier and its
    // helpers.
    ShopFixture::SetUp();
    shift_ = open_shift_as(cashier_);
    // Milk gets a barcode and bread does not, so one basket covers both a barcode text and a null.
    milk_ = add_product("Молоко", "100", "10", "0", "4870001");
    bread_ = add_product("Хлеб", "50", "10");
  }
  std::string sell_basket() {
    auto a = sell(shift_, json::array({line(bread_, "2", "50"), line(milk_, "1.50", "100")}),
                  json::array({pay(card_, "50"), pay(cash_, "200", "500")}));
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // string.
    EXPECT_TRUE(a.ok) << a.value.dump();
    return a.value["sale"]["id"];
  }
  std::string shift_, milk_, bread_;
};

TEST_F(SaleDetailTest, DetailShowsCurrentNamesAndStoredTexts) {
  std::string sale = sell_basket();
  // Renaming after the sale tells a name looked up at read time from one copied when the sale was
  // made.
  sql("UPDATE products SET name = 'Молоко 3,2%' WHERE id = '" + milk_ + "'");
  sql("UPDATE payment_methods SET name = 'Kaspi' WHERE id = '" + card_ + "'");

  auto a = call("get_sale_detail", {{"saleId", sale}});

  ASSERT_TRUE(a.ok) << a.value.dump();
  const auto& d = a.value;
  EXPECT_EQ(d["sale"]["total"], "250");
  const auto& lines = d["lines"];
  ASSERT_EQ(lines.size(), 2u);
  // Ids are compared as texts, so line order means ascending string order.
  EXPECT_LT(lines[0]["id"].get<std::string>(), lines[1]["id"].get<std::string>());
  EXPECT_EQ(lines[0]["productName"], "Хлеб");
  EXPECT_EQ(lines[0]["productBarcode"], nullptr);
  EXPECT_EQ(lines[0]["unitName"], "шт");
  EXPECT_EQ(lines[1]["productName"], "Молоко 3,2%");
  EXPECT_EQ(lines[1]["productBarcode"], "4870001");
  EXPECT_EQ(lines[1]["quantity"], "1.50");
  EXPECT_EQ(lines[1]["lineTotal"], "150");
  const auto& payments = d["payments"];
  ASSERT_EQ(payments.size(), 2u);
  EXPECT_EQ(payments[0]["paymentMethodName"], "Kaspi");
  EXPECT_EQ(payments[1]["amountTendered"], "500");
  // Compact, keys in field order, every key present.
  std::string text = dispatcher_->call("get_sale_detail", {{"saleId", sale}}).json;
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix check. Raw text is needed because parsed JSON sorts its keys and would hide their
  // order.
  EXPECT_EQ(text.rfind("{\"sale\":{\"id\":\"" + sale + "\",\"shiftId\":", 0), 0u) << text;
  EXPECT_NE(text.find("\"lineTotal\":\"100\",\"productBarcode\":null},{\"id\":"), std::string::npos) << text;
  EXPECT_NE(text.find("],\"payments\":[{\"id\":"), std::string::npos) << text;
}

TEST_F(SaleDetailTest, OldPaymentRowsAndStoredScalesPassThrough) {
  // Writing the rows by hand keeps "150.00" as stored text; a sale made through create_sale would
  // have its total printed as "150".
  sql("INSERT INTO sales (id, shift_id, total) VALUES ('01OLDSALE00000000000000000', '" + shift_ + "', '150.00')");
  // There is no column list here, so the values must follow the table's own column order.
  sql("INSERT INTO sale_lines VALUES ('01OLDLINE00000000000000000', '01OLDSALE00000000000000000', '" + bread_ +
      "', '3', '50', '150.00')");
  // The tendered amount is left out, and the answer must then show an empty text, not null and not
  // the amount.
  sql("INSERT INTO sale_payments (id, sale_id, payment_method_id, amount) VALUES ('01OLDPAY000000000000000000', "
      "'01OLDSALE00000000000000000', '" +
      cash_ + "', '150.00')");

  auto a = call("get_sale_detail", {{"saleId", "01OLDSALE00000000000000000"}});

  ASSERT_TRUE(a.ok) << a.value.dump();
  EXPECT_EQ(a.value["sale"]["total"], "150.00");
  EXPECT_EQ(a.value["lines"][0]["lineTotal"], "150.00");
  EXPECT_EQ(a.value["payments"][0]["amountTendered"], "");
}

TEST_F(SaleDetailTest, ShiftListHoldsCompletedSalesNewestFirst) {
  std::string first = sell_basket();
  std::string second = sell_basket();
  std::string third = sell_basket();
  // Only the status changes, which is enough to drop the sale from the list while its detail stays
  // readable with both lines.
  sql("UPDATE sales SET status = 'cancelled' WHERE id = '" + second + "'");
  // The sale row itself is not touched: hasReturn must follow from a return that names the sale.
  sql("INSERT INTO returns (id, sale_id, shift_id, total) VALUES ('01RETURN000000000000000000', '" + first + "', '" +
      shift_ + "', '250')");

  auto list = call("list_shift_sales", {{"shiftId", shift_}});
  auto cancelled = call("get_sale_detail", {{"saleId", second}});
  auto returned = call("get_sale_detail", {{"saleId", first}});

  ASSERT_TRUE(list.ok) << list.value.dump();
  ASSERT_EQ(list.value.size(), 2u);
  EXPECT_EQ(list.value[0]["id"], third);
  EXPECT_EQ(list.value[1]["id"], first);
  EXPECT_EQ(list.value[1]["hasReturn"], true);
  EXPECT_EQ(list.value[0]["hasReturn"], false);
  EXPECT_EQ(cancelled.value["sale"]["status"], "cancelled");
  EXPECT_EQ(cancelled.value["lines"].size(), 2u);
  EXPECT_EQ(returned.value["sale"]["hasReturn"], true);

  std::string other_shift = open_shift_as(other_cashier_);
  auto empty = call("list_shift_sales", {{"shiftId", other_shift}});
  ASSERT_TRUE(empty.ok);
  EXPECT_EQ(empty.value, json::array());
}

TEST_F(SaleDetailTest, WhoMayReadASale) {
  std::string sale = sell_basket();
  // Closing the shift in SQL shows that a cashier can still read an own sale afterwards.
  sql("UPDATE shifts SET status = 'closed' WHERE id = '" + shift_ + "'");
  struct Case {
    const char* name;
    std::optional<std::string> user;
    // The flag switches the reports permission of the whole cashier role. It opens another
    // cashier's sale detail but not the shift list, which is refused even to the owner.
    bool reports_on;
    std::string detail_error;  // empty: allowed
    std::string list_error;
  };
  const Case cases[] = {
      {"own sale of a closed shift", cashier_, false, "", ""},
      {"another cashier without reports", other_cashier_, false, "errors.access_denied", "errors.access_denied"},
      {"another cashier with reports", other_cashier_, true, "", "errors.access_denied"},
      {"the owner", owner_, false, "", "errors.access_denied"},
      {"nobody logged in", std::nullopt, false, "errors.access_denied", "errors.access_denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written on every pass, so a case does not inherit the permission left by the one before it.
    sql(std::string("UPDATE role_permissions SET enabled = ") + (c.reports_on ? "1" : "0") +
        " WHERE role = 'cashier' AND permission = 'screen.reports'");
    login_as(c.user);
    auto d = call("get_sale_detail", {{"saleId", sale}});
    auto l = call("list_shift_sales", {{"shiftId", shift_}});
    // Success is expected exactly when the error text is empty, and an allowed call must also
    // report an empty message.
    EXPECT_EQ(d.ok, c.detail_error.empty()) << d.value.dump();
    EXPECT_EQ(d.error_message(), c.detail_error);
    EXPECT_EQ(l.ok, c.list_error.empty()) << l.value.dump();
    EXPECT_EQ(l.error_message(), c.list_error);
  }
  login_as(cashier_);
  EXPECT_EQ(call("get_sale_detail", {{"saleId", "nope"}}).error_message(), "Record not found");
  login_as(std::nullopt);
  // With nobody logged in, an existing shift answers access denied but an unknown one answers not
  // found, so existence is settled before access.
  EXPECT_EQ(call("list_shift_sales", {{"shiftId", "nope"}}).error_message(), "Record not found");
}

}  // namespace
}  // namespace varno::test
