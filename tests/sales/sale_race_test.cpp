// Races between real threads on a real file, each run many times: the last unit is sold once, a sale
// racing a shift close lands before the close (and is in its totals) or is refused, and a sale is
// cancelled once.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "support/shop_fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Two calls are started together on separate threads, and the checks accept either one as the
// winner but demand a consistent result. Each test repeats this for a fixed number of rounds,
// since a single run may not make the calls overlap. Answers are checked within the round, and
// totals over all rounds are checked at the end.
constexpr int kRounds = 25;

class SaleRaceTest : public ShopFixture {
 protected:
  // Runs both calls on their own threads, released together; answers them in order.
  std::pair<Answer, Answer> race(const std::function<Answer()>& a, const std::function<Answer()>& b) {
    // Each thread counts down and then waits, so neither call begins until both threads are
    // running.
    std::latch go(2);
    // Each thread fills its own slot, and the slots are read only after both joins, so no lock is
    // needed.
    std::optional<Answer> ra, rb;
    std::thread ta([&] {
      go.arrive_and_wait();
      ra = a();
    });
    std::thread tb([&] {
      go.arrive_and_wait();
      rb = b();
    });
    ta.join();
    tb.join();
    return {*ra, *rb};
  }
};

TEST_F(SaleRaceTest, LastUnitIsSoldOnce) {
  std::string shift = open_shift_as(cashier_);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // A fresh product with one unit per round keeps the rounds independent.
    std::string p = add_product("Последний", "100", "1");
    auto sell_one = [&] { return sell(shift, json::array({line(p, "1", "100")}), json::array({pay(cash_, "100")})); };

    auto [a, b] = race(sell_one, sell_one);

    // Exactly one call may succeed; two successes or two refusals both fail here.
    ASSERT_NE(a.ok, b.ok) << a.value.dump() << " / " << b.value.dump();
    const Answer& refused = a.ok ? b : a;
    EXPECT_EQ(refused.error_message(), "Товар «Последний» отсутствует на складе: доступно 0, нужно 1");
    EXPECT_EQ(stock_of(p), "0");
  }
  EXPECT_EQ(count("sales"), kRounds);
}

TEST_F(SaleRaceTest, SaleRacingTheCloseIsInTheTotalsOrRefused) {
  // A thousand units outlast all the rounds, so a refused sale cannot be due to stock.
  std::string p = add_product("Молоко", "100", "1000");
  int landed = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // The previous round closed its shift, so each round needs a new one.
    std::string shift = open_shift_as(cashier_);

    auto [sale, close] =
        race([&] { return sell(shift, json::array({line(p, "1", "100")}), json::array({pay(cash_, "100")})); },
             [&] {
               return call("close_shift", {{"shiftId", shift}});
             });

    ASSERT_TRUE(close.ok) << close.value.dump();
    const auto& totals = close.value["totals"];
    // Both outcomes are valid, but the totals must agree with the one that happened.
    if (sale.ok) {
      ++landed;
      EXPECT_EQ(totals["salesCount"], 1);
      EXPECT_EQ(totals["cashTotal"], "100");
    } else {
      EXPECT_EQ(sale.error_message(), "Смена закрыта или не найдена");
      EXPECT_EQ(totals["salesCount"], 0);
      EXPECT_EQ(totals["cashTotal"], "0");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE shift_id = '" + shift + "'"), sale.ok ? 1 : 0);
  }
  EXPECT_EQ(count("sales"), landed);
}

TEST_F(SaleRaceTest, SaleIsCancelledOnce) {
  std::string shift = open_shift_as(cashier_);
  std::string p = add_product("Молоко", "100", "1000");
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // The previous round ended with the owner logged in.
    login_as(cashier_);
    auto sold = sell(shift, json::array({line(p, "2", "100")}), json::array({pay(cash_, "200")}));
    ASSERT_TRUE(sold.ok) << sold.value.dump();
    std::string sale_id = sold.value["sale"]["id"];
    // The user is switched before the race, so both cancellations run under the same login.
    login_as(owner_);
    auto cancel = [&] { return call("cancel_sale", {{"saleId", sale_id}}); };

    auto [a, b] = race(cancel, cancel);

    ASSERT_NE(a.ok, b.ok) << a.value.dump() << " / " << b.value.dump();
    EXPECT_EQ((a.ok ? b : a).error_message(), "Продажа уже отменена");
    EXPECT_EQ(count("SELECT COUNT(*) FROM sale_cancellations WHERE sale_id = '" + sale_id + "'"), 1);
  }
  // Each round sells 2 and must put back 2 once; a double return would leave more than 1000.
  EXPECT_EQ(stock_of(p), "1000");
}

}  // namespace
}  // namespace varno::test
