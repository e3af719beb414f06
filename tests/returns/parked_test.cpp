// Parking carts: computed line totals, validation order, a cart refused whole, restore order and delete.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/shop_fixture.h"

namespace varno {
namespace {

using nlohmann::json;

// Each test starts with one active product, bread at 150.50, and the cashier's session open. Carts
// go through the dispatcher by way of park, and the tests then read them back with get_parked_sale
// and list_parked_sales or count rows directly in the tables.
class ParkedTest : public test::ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    bread_ = add_product("Хлеб", "150.50");
    login_as(cashier_);
  }
  // The client's lineTotal is sent as "0" for each line, so another value in a stored line can
  // only have been computed by the command.
  static json cart_line(const std::string& product, const std::string& qty, const std::string& price,
                        const std::string& name = "Хлеб") {
    return {{"productId", product}, {"name", name}, {"quantity", qty}, {"pricePerUnit", price}, {"lineTotal", "0"}};
  }
  test::Answer park(const json& lines, const json& label = nullptr) {
    return call("park_sale", {{"label", label}, {"lines", lines}});
  }
  std::string bread_;
};

// Products are rounded to two places with halves going up: 1 x 0.125 gives 0.13 and 0.5 x 0.01 =
// 0.005 gives 0.01, where rounding halves to even would give 0.12 and 0. Trailing zeros are
// dropped from the total, so 2 x 150.50 reads "301" and 3 x 0.333 = 0.999 reads "1".
TEST_F(ParkedTest, LineTotalsAreComputedNotTaken) {
  struct Case {
    const char *qty, *price, *total;
  } cases[] = {
      {"2", "150.50", "301"}, {"3", "0.333", "1"},   {"1", "0.125", "0.13"}, {"0.5", "0.01", "0.01"},
      {"1.5", "2", "3"},      {"2.5", "0.2", "0.5"}, {"7", "0", "0"},        {"2.000", "10", "20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.qty) + " x " + c.price);
    auto a = park(json::array({cart_line(bread_, c.qty, c.price)}));
    ASSERT_TRUE(a.ok) << a.value.dump();
    EXPECT_EQ(a.value["itemCount"], 1);
    EXPECT_TRUE(a.value["label"].is_null());
    // Carts from earlier cases stay parked, so the lines are fetched by the id just answered.
    auto lines = call("get_parked_sale", {{"id", a.value["id"]}});
    ASSERT_EQ(lines.value.size(), 1u);
    EXPECT_EQ(lines.value[0]["lineTotal"], c.total);
    // Quantity and price come back exactly as typed, "2.000" included; only the total is
    // normalized.
    EXPECT_EQ(lines.value[0]["quantity"], c.qty);
    EXPECT_EQ(lines.value[0]["pricePerUnit"], c.price);
  }
}

// With letters in both fields the quantity is reported, which fixes the order of the two checks.
// Two good lines stand before the inactive product, so a command that kept lines as it went would
// leave rows behind. A price of zero is not among the refusals: the totals test parks 7 x 0.
TEST_F(ParkedTest, RefusalsWriteNothing) {
  std::string inactive = add_product("Старое", "1");
  sql("UPDATE products SET is_active = 0 WHERE id = '" + inactive + "'");
  struct Case {
    const char* name;
    json lines;
    const char* message;
  } cases[] = {
      {"empty cart", json::array(), "Корзина пуста"},
      {"letters in both", json::array({cart_line(bread_, "abc", "xyz")}), "Некорректное количество"},
      {"letters in price", json::array({cart_line(bread_, "1", "xyz")}), "Некорректная цена"},
      {"zero quantity", json::array({cart_line(bread_, "0", "1")}), "Некорректная строка корзины"},
      {"negative price", json::array({cart_line(bread_, "1", "-0.01")}), "Некорректная строка корзины"},
      {"inactive third line",
       json::array({cart_line(bread_, "1", "1"), cart_line(bread_, "2", "1"), cart_line(inactive, "1", "1", "Старое")}),
       "Товар недоступен"},
      {"empty product id", json::array({cart_line("", "1", "1")}), "Товар недоступен"},
      {"overflow", json::array({cart_line(bread_, "79228162514264337593543950335", "2")}), "Сумма слишком велика"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = park(c.lines);
    EXPECT_EQ(a.error_type(), "Validation");
    EXPECT_EQ(a.error_message(), c.message);
    // No cart has been parked in this test, so the sum is zero only when both tables are empty.
    EXPECT_EQ(count("parked_sales") + count("parked_sale_lines"), 0);
  }
  // An empty cart sent without a session gets the access error, not the empty-cart message: the
  // session is checked before the cart.
  login_as(std::nullopt);
  EXPECT_EQ(park(json::array()).error_message(), "errors.access_denied");
  login_as(cashier_);
  // The quantity is a JSON number here, so the call fails while its arguments are read, and the
  // error names the argument and the command. The label is left out as well, yet only lines is
  // reported.
  auto bad =
      call("park_sale",
           {{"lines",
             json::array({json{
                 {"productId", bread_}, {"name", "x"}, {"quantity", 2}, {"pricePerUnit", "1"}, {"lineTotal", "0"}}})}});
  EXPECT_EQ(bad.error_text(),
            "invalid args `lines` for command `park_sale`: invalid type: integer `2`, expected a string");
}

TEST_F(ParkedTest, TheAnswerIsTheCartAsTheListShowsIt) {
  // Carts of different sizes and labels parked one after another: each answer is read by the new cart's id
  // alone and must equal that cart's entry in the list, whatever else is parked.
  struct Case {
    const char* name;
    // A null label and an empty one must come back as different values, so the answer is compared
    // with the label as sent.
    json label;
    int lines;
  } cases[] = {
      {"no label, one line", nullptr, 1}, {"empty label, three lines", "", 3}, {"label, two lines", "Стол 4", 2}};
  std::vector<json> answers;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json lines = json::array();
    for (int i = 0; i < c.lines; ++i) lines.push_back(cart_line(bread_, "1", "2"));
    auto a = park(lines, c.label);
    ASSERT_TRUE(a.ok) << a.value.dump();
    EXPECT_EQ(a.value["itemCount"], c.lines);
    EXPECT_EQ(a.value["label"], c.label);
    answers.push_back(a.value);
  }
  auto listed = call("list_parked_sales");
  ASSERT_EQ(listed.value.size(), answers.size());
  for (const auto& a : answers) {
    // Matching by id leaves the order of the list open.
    auto same =
        std::find_if(listed.value.begin(), listed.value.end(), [&](const json& e) { return e["id"] == a["id"]; });
    // Must stop the test here, since the next line dereferences the iterator.
    ASSERT_NE(same, listed.value.end());
    EXPECT_EQ(*same, a);
  }
}

TEST_F(ParkedTest, RestoreInCartOrderThenDelete) {
  json lines = json::array();
  // Thirty names from n0 to n29 expose a wrong order: sorted as text, n10 would come before n2.
  for (int i = 0; i < 30; ++i) lines.push_back(cart_line(bread_, std::to_string(i + 1), "1", "n" + std::to_string(i)));
  auto a = park(lines, " касса 2 ");
  ASSERT_TRUE(a.ok) << a.value.dump();
  // The spaces around the label are kept.
  EXPECT_EQ(a.value["label"], " касса 2 ");
  EXPECT_EQ(a.value["itemCount"], 30);
  auto listed = call("list_parked_sales");
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value[0], a.value);
  login_as(other_cashier_);  // carts belong to nobody
  auto restored = call("get_parked_sale", {{"id", a.value["id"]}});
  ASSERT_EQ(restored.value.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(restored.value[i]["name"], "n" + std::to_string(i));
  EXPECT_TRUE(call("delete_parked_sale", {{"id", a.value["id"]}}).value.is_null());
  // Deleting a cart that is already gone answers null, just like the first delete.
  EXPECT_TRUE(call("delete_parked_sale", {{"id", a.value["id"]}}).value.is_null());
  // An id with no cart gives an empty array, not an error.
  EXPECT_EQ(call("get_parked_sale", {{"id", a.value["id"]}}).value, json::array());
  EXPECT_EQ(call("list_parked_sales").value, json::array());
  EXPECT_EQ(count("parked_sale_lines"), 0);
}

}  // namespace
}  // namespace varno
