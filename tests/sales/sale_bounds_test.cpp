// What one sale may hold: its total, one product's quantity and a tendered amount, each just below, at and
// just above its bound, through the real dispatcher. A sale beyond a bound is refused with the too-large
// text and writes nothing; sales at the bounds leave the shift's close and the reports answering.
#include <gtest/gtest.h>

#include "core/time.h"
#include "support/shop_fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

class SaleBoundsTest : public ShopFixture {};

TEST_F(SaleBoundsTest, ASaleHoldsUpToItsBounds) {
  set_block_zero_stock("false");  // the stock check would hide the quantity bound
  const std::string shift = open_shift_as(cashier_);
  const std::string below = add_product("Почти предел", "19999999999999999.99");
  const std::string at = add_product("Предел", "20000000000000000");
  const std::string cent = add_product("Копейка", "0.01");
  const std::string hundred = add_product("Сотня", "100");
  const std::string free = add_product("Бесплатно", "0");
  const std::string sum_too_large = "Сумма слишком велика", quantity_too_large = "Количество слишком велико";

  struct Case {
    const char* name;
    json lines;
    json payments;
    std::string error;  // "" when the sale is recorded
  };
  auto one = [](const std::string& product, const std::string& qty, const std::string& price) {
    return json::array({line(product, qty, price)});
  };
  auto cash = [&](const std::string& amount, const std::string& tendered = "") {
    return json::array({pay(cash_, amount, tendered)});
  };
  const Case cases[] = {
      {"total just below", one(below, "1", "19999999999999999.99"), cash("19999999999999999.99"), ""},
      {"total at the bound", one(at, "1", "20000000000000000"), cash("20000000000000000"), ""},
      {"total just above", json::array({line(at, "1", "20000000000000000"), line(cent, "1", "0.01")}),
       cash("20000000000000000.01"), sum_too_large},
      {"total above from one line", one(cent, "2000000000000000001", "0.01"), cash("20000000000000000.01"),
       sum_too_large},
      {"a quantity that made the shift unclosable", one(hundred, "100000000000000000000000000", "100"),
       cash("10000000000000000000000000000"), sum_too_large},
      {"quantity just below", one(free, "999999999.999", "0"), cash("0"), ""},
      {"quantity at the bound", one(free, "1000000000", "0"), cash("0"), ""},
      {"quantity just above", one(free, "1000000000.001", "0"), cash("0"), quantity_too_large},
      {"one product's lines at the bound", json::array({line(free, "600000000", "0"), line(free, "400000000", "0")}),
       cash("0"), ""},
      {"one product's lines just above", json::array({line(free, "600000000", "0"), line(free, "400000000.001", "0")}),
       cash("0"), quantity_too_large},
      {"two products each at the bound", json::array({line(free, "1000000000", "0"), line(cent, "1000000000", "0.01")}),
       cash("10000000"), ""},
      {"tendered just below", one(cent, "1", "0.01"), cash("0.01", "19999999999999999.99"), ""},
      {"tendered at the bound", one(cent, "1", "0.01"), cash("0.01", "20000000000000000"), ""},
      {"tendered just above", one(cent, "1", "0.01"), cash("0.01", "20000000000000000.01"), sum_too_large},
  };
  std::string date;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t before = document_rows();
    Answer a = sell(shift, c.lines, c.payments);
    if (c.error.empty()) {
      ASSERT_TRUE(a.ok) << a.value.dump();
      // The report's day is the sale's local one, which is not its UTC date for five hours of every day
      // in Almaty.
      const auto at = timeutil::unix_from_utc_text(a.value["sale"]["createdAt"].get<std::string>());
      ASSERT_TRUE(at);
      date = timeutil::date_from_days(timeutil::local_day_of(*timeutil::system_zone(), *at));
      continue;
    }
    EXPECT_EQ(a.error_type(), "Validation");
    EXPECT_EQ(a.error_message(), c.error);
    EXPECT_EQ(document_rows(), before);
  }

  // The sums over the sales at the bounds stay inside the range: the owner's reports and the close answer.
  login_as(owner_);
  const json period = {{"from", date}, {"to", date}};
  Answer report = call("get_revenue_report", period);
  ASSERT_TRUE(report.ok) << report.value.dump();
  EXPECT_EQ(report.value["total"], "40000000010000000.01");
  json chart = period;
  chart["groupBy"] = "day";
  EXPECT_TRUE(call("get_revenue_chart", chart).ok);
  EXPECT_TRUE(call("get_products_report", period).ok);
  EXPECT_TRUE(call("get_stock_report").ok);
  login_as(cashier_);
  Answer closed = call("close_shift", {{"shiftId", shift}});
  ASSERT_TRUE(closed.ok) << closed.value.dump();
  EXPECT_EQ(closed.value["totals"]["cashTotal"], "40000000010000000.01");
}

}  // namespace
}  // namespace varno::test
