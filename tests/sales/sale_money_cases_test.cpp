// The sale money cases that the front end's money module is checked against too
// (tests/fixtures/money_cases.json): each case is sold through create_sale, paid in cash with the expected
// total, and the line totals and the sale total it records must equal the expected ones. Whatever the
// cart computes and shows, the back end must store the same amounts.
#include <gtest/gtest.h>

#include <fstream>

#include "core/decimal.h"
#include "support/shop_fixture.h"

#ifndef VARNO_MONEY_CASES
#error "VARNO_MONEY_CASES must name tests/fixtures/money_cases.json"
#endif

namespace varno::test {
namespace {

using nlohmann::json;

json load_cases() {
  std::ifstream in(VARNO_MONEY_CASES);
  if (!in) throw std::runtime_error("cannot open " + std::string(VARNO_MONEY_CASES));
  return json::parse(in);
}

// The back end drops trailing fraction zeros ("150" for "150.00"), so amounts are compared by value; a
// sign on a zero would still show in the text, and no case here has a negative amount.
::testing::AssertionResult same_amount(const json& actual, const std::string& expected) {
  if (!actual.is_string()) return ::testing::AssertionFailure() << "not a text: " << actual.dump();
  const auto text = actual.get<std::string>();
  auto a = Decimal::parse(text);
  auto e = Decimal::parse(expected);
  if (!a || !e) return ::testing::AssertionFailure() << "unreadable: " << text << " or " << expected;
  if (*a != *e || text.starts_with("-"))
    return ::testing::AssertionFailure() << text << " where " << expected << " was expected";
  return ::testing::AssertionSuccess();
}

class SaleMoneyCasesTest : public ShopFixture {};

TEST_F(SaleMoneyCasesTest, SharedCasesRecordTheSameAmounts) {
  const json cases = load_cases();
  ASSERT_FALSE(cases["sales"].empty());
  set_block_zero_stock("false");
  std::string shift = open_shift_as(cashier_);

  for (const auto& sale : cases["sales"]) {
    const std::string name = sale["name"];
    SCOPED_TRACE(name);
    json lines = json::array();
    for (const auto& l : sale["lines"]) {
      const std::string price = l["price"];
      // Stored as the catalog stores a price it accepted.
      auto catalog_price = Decimal::parse(price);
      ASSERT_TRUE(catalog_price) << price;
      lines.push_back(line(add_product(name, catalog_price->to_string()), l["quantity"], price));
    }

    auto a = sell(shift, lines, json::array({pay(cash_, sale["total"])}));

    if (!a.ok) {
      // A refused payment means the back end's total differs: the "underpaid" log line above shows it.
      ADD_FAILURE() << a.value.dump();
      continue;
    }
    EXPECT_TRUE(same_amount(a.value["sale"]["total"], sale["total"]));
    EXPECT_TRUE(
        same_amount(scalar("SELECT total FROM sales WHERE id = '" + a.value["sale"]["id"].get<std::string>() + "'"),
                    sale["total"]));
    if (a.value["lines"].size() != sale["lines"].size()) {
      ADD_FAILURE() << "lines answered: " << a.value["lines"].size();
      continue;
    }
    for (std::size_t i = 0; i < sale["lines"].size(); ++i)
      EXPECT_TRUE(same_amount(a.value["lines"][i]["lineTotal"], sale["lines"][i]["lineTotal"])) << "line " << i;
  }
}

}  // namespace
}  // namespace varno::test
