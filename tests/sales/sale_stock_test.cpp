// Stock against the stored POS setting: only the exact text "false" lets a sale go below zero, whatever
// the front end's allowNegativeStock says; otherwise the summed quantity of each product must be in stock.
#include <gtest/gtest.h>

#include "support/shop_fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Both tests sell through the fixture on one shift opened by the cashier and walk a table of
// cases. Each round adds its own product, so no case inherits the stock left by another. The
// result is read from the answer of the sale and, for some outcomes, also from the product's stock
// afterwards. A refusal is compared with its full text, which carries the available and the needed
// quantity.
class SaleStockTest : public ShopFixture {};

TEST_F(SaleStockTest, StoredSettingDecidesNotTheArgument) {
  std::string shift = open_shift_as(cashier_);
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    bool allow_arg;
    bool sells;
  };
  const Case cases[] = {
      {"no row blocks", std::nullopt, true, false},
      {"true blocks even when the front end allows", "true", true, false},
      {"false allows even when the front end blocks", "false", false, true},
      {"capitalised False blocks", "False", true, false},
      {"blanks around false block", " false", true, false},
      {"zero blocks", "0", true, false},
      {"empty text blocks", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_block_zero_stock(c.stored);
    // No stock is given, so the product starts at 0: one unit sold leaves -1, and a refusal speaks
    // of 0 available.
    std::string p = add_product("Сахар", "100");
    auto a = sell(shift, json::array({line(p, "1", "100")}), json::array({pay(cash_, "100")}), c.allow_arg);
    if (c.sells) {
      ASSERT_TRUE(a.ok) << a.value.dump();
      EXPECT_EQ(stock_of(p), "-1");
    } else {
      EXPECT_EQ(a.error_message(), "Товар «Сахар» отсутствует на складе: доступно 0, нужно 1");
    }
  }
}

TEST_F(SaleStockTest, LinesOfOneProductAreCheckedTogether) {
  std::string shift = open_shift_as(cashier_);
  const json two_lines_pay = json::array({pay(cash_, "500")});
  struct Case {
    const char* name;
    const char* stock;
    std::string error;  // empty: sells
  };
  const Case cases[] = {
      {"four in stock for two and three", "4", "Недостаточно товара «Сахар»: доступно 4, нужно 5"},
      {"exactly five in stock", "5", ""},
      {"negative stock says zero available", "-2", "Товар «Сахар» отсутствует на складе: доступно 0, нужно 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = add_product("Сахар", "100", c.stock);
    // The payment of 500 matches 2 x 100 + 3 x 100. With 4 in stock each line alone would fit, so
    // the refusal can come only from the sum of 5.
    auto a = sell(shift, json::array({line(p, "2", "100"), line(p, "3", "100")}), two_lines_pay);
    if (c.error.empty()) {
      ASSERT_TRUE(a.ok) << a.value.dump();
      EXPECT_EQ(stock_of(p), "0");
    } else {
      EXPECT_EQ(a.error_message(), c.error);
      // A refused sale must leave the stock as it was, here 4 or -2.
      EXPECT_EQ(stock_of(p), c.stock);
    }
  }
}

}  // namespace
}  // namespace varno::test
