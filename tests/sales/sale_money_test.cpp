// Money through create_sale: line totals, the sale total, and the payment rules, as one table of named
// carts. Each row sells into the same open shift; a refused row must leave nothing behind.
#include <gtest/gtest.h>

#include "support/shop_fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// One test runs a table of carts, creating products, selling them and comparing either the
// recorded amounts or the refusal. The other sells a single three-line cart and follows it into
// the answer, the stock movements and the remaining stock. Both switch off the zero-stock block
// before selling, so missing stock does not interfere with the money rules. Sales pile up in the
// table test, which is why refusals are judged against row counts taken just before each attempt.
class SaleMoneyTest : public ShopFixture {};

// The error field picks the branch. With a text, only the refusal and the unchanged row counts are
// checked, and the fields after it can be left out. With nullptr, total and line_totals must be
// filled in, since the number of answered lines is compared with line_totals.
struct MoneyCase {
  const char* name;
  // Cart lines as {quantity, price}; each line gets a product of its own priced at `price`.
  std::vector<std::pair<const char*, const char*>> lines;
  // Payments as {cash?, amount, tendered}.
  std::vector<std::tuple<bool, const char*, const char*>> payments;
  const char* error;  // nullptr: the sale is recorded
  // Compared as exact text, not by value: "150" would not match "150.00".
  const char* total = nullptr;
  std::vector<const char*> line_totals = {};
  // Checked only for the entries given, so an empty list means the case says nothing about
  // tendered amounts.
  std::vector<const char*> stored_tendered = {};
};

TEST_F(SaleMoneyTest, CartTable) {
  set_block_zero_stock("false");
  std::string shift = open_shift_as(cashier_);
  // Reported when the payments are well formed but their sum differs from the total, even by 0.01,
  // and also when there are no payments at all.
  const char* mismatch = "Сумма оплаты не совпадает с суммой продажи";
  // Reported for a payment that is wrong in itself, whatever the sum. The amounts 15 and -5 do add
  // up to the total of 10, yet are refused. The amount 10.005 gets this text although it also
  // differs from the rounded total of 10.01.
  const char* bad_payment = "Некорректная сумма оплаты";
  // clang-format off
  const MoneyCase cases[] = {
      {"line total rounds half away from zero", {{"3", "0.335"}}, {{true, "1.01", ""}}, nullptr, "1.01", {"1.01"}},
      {"line total loses trailing zeros", {{"2", "75"}}, {{true, "150", ""}}, nullptr, "150", {"150"}},
      {"sale total is the sum of the line totals", {{"1.5", "2"}, {"1.5", "2"}}, {{true, "6", ""}}, nullptr, "6",
       {"3", "3"}},
      {"fractional quantity keeps its scale", {{"2.50", "100"}}, {{false, "250", ""}}, nullptr, "250", {"250"}},
      {"payments compare by value", {{"1", "10.5"}}, {{true, "10.500", ""}}, nullptr, "10.5", {"10.5"}},
      {"mixed payments add up", {{"1", "1000"}}, {{true, "600", ""}, {false, "400", ""}}, nullptr, "1000", {"1000"},
       {"600", "400"}},
      {"cash may tender more than the amount", {{"1", "1000"}}, {{true, "1000", "5000"}}, nullptr, "1000", {"1000"},
       {"5000"}},
      {"card with empty tendered stores the amount", {{"1", "150"}}, {{false, "150", ""}}, nullptr, "150", {"150"},
       {"150"}},
      {"zero total with one zero payment", {{"1", "0"}}, {{true, "0", ""}}, nullptr, "0", {"0"}},
      {"one tiyn short", {{"2", "75"}}, {{true, "149.99", ""}}, mismatch},
      {"one tiyn over", {{"2", "75"}}, {{true, "150.01", ""}}, mismatch},
      {"mixed payments one short", {{"1", "1000"}}, {{true, "600", ""}, {false, "399.99", ""}}, mismatch},
      {"no payment at all", {{"1", "0"}}, {}, mismatch},
      {"tendered below amount", {{"2", "75"}}, {{true, "150", "100"}}, bad_payment},
      {"tendered on a non-cash method", {{"1", "1000"}}, {{false, "1000", "2000"}}, bad_payment},
      {"amount with more than 2 decimals", {{"1", "10.005"}}, {{true, "10.005", ""}}, bad_payment},
      {"tendered with more than 2 decimals", {{"1", "10"}}, {{true, "10", "20.001"}}, bad_payment},
      {"negative amount", {{"1", "10"}}, {{true, "15", ""}, {false, "-5", ""}}, bad_payment},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json lines = json::array();
    // The same price goes to the catalog and to the cart line, so a case cannot fail on a price
    // difference.
    for (const auto& [qty, price] : c.lines) lines.push_back(line(add_product(c.name, price), qty, price));
    json payments = json::array();
    for (const auto& [is_cash, amount, tendered] : c.payments)
      payments.push_back(pay(is_cash ? cash_ : card_, amount, tendered));
    // Taken after the products are created and right before the sale, so any difference comes from
    // the sale attempt alone.
    const auto rows_before = document_rows();

    auto a = sell(shift, lines, payments);

    if (c.error) {
      EXPECT_FALSE(a.ok);
      EXPECT_EQ(a.error_type(), "Validation");
      EXPECT_EQ(a.error_message(), c.error);
      EXPECT_EQ(document_rows(), rows_before);
      continue;
    }
    ASSERT_TRUE(a.ok) << a.value.dump();
    const auto& sale = a.value["sale"];
    EXPECT_EQ(sale["total"], c.total);
    EXPECT_EQ(scalar("SELECT total FROM sales WHERE id = '" + sale["id"].get<std::string>() + "'"), c.total);
    // Stops the test on a wrong line count, because the loop below indexes the answered lines by
    // the expected ones.
    ASSERT_EQ(a.value["lines"].size(), c.line_totals.size());
    for (size_t i = 0; i < c.line_totals.size(); ++i) {
      // For example, 3 × 0.335 = 1.005 must come back as "1.01".
      EXPECT_EQ(a.value["lines"][i]["lineTotal"], c.line_totals[i]);
      // The quantity keeps the scale it was sent with: "2.50" stays "2.50" although its line total
      // is "250".
      EXPECT_EQ(a.value["lines"][i]["quantity"], c.lines[i].first);
    }
    for (size_t i = 0; i < c.stored_tendered.size(); ++i)
      EXPECT_EQ(a.value["payments"][i]["amountTendered"], c.stored_tendered[i]);
  }
}

// The lines give 1 × 100 + 2 × 2 + 2 × 100 = 304, paid as 300 in cash and 4 by card. Milk appears
// twice on purpose: the lines must stay separate and not be merged by product.
TEST_F(SaleMoneyTest, RecordedSaleRowsAndAnswer) {
  set_block_zero_stock("false");
  std::string shift = open_shift_as(cashier_);
  std::string milk = add_product("Молоко", "100", "10", "80.50");
  // The catalog price "02" and the cart price "2" are the same value in different texts, and the
  // sale must accept them as equal.
  std::string bread = add_product("Хлеб", "02", "0");

  auto a = sell(shift, json::array({line(milk, "1", "100"), line(bread, "02", "2"), line(milk, "2", "100.00")}),
                json::array({pay(cash_, "300", "500"), pay(card_, "4")}));

  ASSERT_TRUE(a.ok) << a.value.dump();
  const auto& sale = a.value["sale"];
  const std::string sale_id = sale["id"];
  EXPECT_EQ(sale_id.size(), 26u);
  EXPECT_EQ(sale["shiftId"], shift);
  EXPECT_EQ(sale["total"], "304");
  EXPECT_EQ(sale["hasReturn"], false);
  EXPECT_EQ(sale["status"], "completed");
  // Twenty characters is the length of a time such as 2024-05-01T09:30:00Z.
  EXPECT_EQ(sale["createdAt"].get<std::string>().size(), 20u);
  // Lines and payments in request order, texts printed again from their parsed values.
  ASSERT_EQ(a.value["lines"].size(), 3u);
  EXPECT_EQ(a.value["lines"][1]["productId"], bread);
  // The quantity was sent as "02": parsing drops the leading zero, while the price "100.00" below
  // keeps its trailing ones.
  EXPECT_EQ(a.value["lines"][1]["quantity"], "2");
  EXPECT_EQ(a.value["lines"][2]["pricePerUnit"], "100.00");
  EXPECT_EQ(a.value["lines"][2]["lineTotal"], "200");
  EXPECT_EQ(a.value["payments"][0]["amountTendered"], "500");
  // The card payment was sent without a tendered amount, so its own amount is stored instead.
  EXPECT_EQ(a.value["payments"][1]["amountTendered"], "4");
  // One 'sale' movement per line, the quantity negated, at the product's average cost, naming the sale.
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM stock_movements WHERE movement_type = 'sale' AND document_id = '" + sale_id + "'"),
      3);
  // The inner query sorts by id before the rows are joined into one text, which fixes the order.
  // It needs no sale filter because this test makes a single sale.
  EXPECT_EQ(scalar("SELECT group_concat(quantity || '@' || cost_per_unit, ' ') FROM (SELECT * FROM stock_movements "
                   "WHERE movement_type = 'sale' ORDER BY id)"),
            "-1@80.50 -2@0 -2@80.50");
  // Both milk lines draw on the same stock: 10 - 1 - 2 = 7.
  EXPECT_EQ(stock_of(milk), "7");
}

}  // namespace
}  // namespace varno::test
