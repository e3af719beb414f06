// Cash shifts: opening one (one open shift per user, also under a race), finding the open one, and
// closing it with net cash and non-cash totals of its completed sales less the refunds made in it.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "core/log.h"
#include "support/shop_fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

class ShiftTest : public ShopFixture {
 protected:
  std::string sell_paid(const std::string& shift, const std::vector<std::pair<std::string, std::string>>& payments) {
    json pays = json::array();
    Decimal total;
    for (const auto& [method, amount] : payments) {
      pays.push_back(pay(method, amount));
      total = *total.checked_add(*Decimal::parse(amount));
    }
    std::string p = add_product("Товар " + total.to_string(), total.to_string(), "1");
    auto a = sell(shift, json::array({line(p, "1", total.to_string())}), pays);
    EXPECT_TRUE(a.ok) << a.value.dump();
    return a.value["sale"]["id"];
  }
  // A return of `sale` made in `shift`, refunded by one method (rows as the returns feature writes them).
  void refund(const std::string& sale, const std::string& shift, const std::string& method, const std::string& amount) {
    std::string id = new_ulid();
    sql("INSERT INTO returns (id, sale_id, shift_id, total) VALUES ('" + id + "', '" + sale + "', '" + shift + "', '" +
        amount + "')");
    sql("INSERT INTO return_payments (id, return_id, payment_method_id, amount) VALUES ('" + new_ulid() + "', '" + id +
        "', '" + method + "', '" + amount + "')");
  }
  json totals_of_close(const std::string& shift) {
    login_as(scalar("SELECT user_id FROM shifts WHERE id = '" + shift + "'"));
    auto a = call("close_shift", {{"shiftId", shift}});
    EXPECT_TRUE(a.ok) << a.value.dump();
    return a.value["totals"];
  }
  static json totals(const char* cash, const char* noncash, const char* grand, int count) {
    return {{"cashTotal", cash}, {"noncashTotal", noncash}, {"grandTotal", grand}, {"salesCount", count}};
  }
};

TEST_F(ShiftTest, OpenAndCurrent) {
  login_as(cashier_);
  auto none = call("get_current_shift", {{"userId", cashier_}});
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.value, nullptr);

  auto opened = call("open_shift", {{"userId", cashier_}});
  ASSERT_TRUE(opened.ok) << opened.value.dump();
  EXPECT_EQ(opened.value["id"].get<std::string>().size(), 26u);
  EXPECT_EQ(opened.value["userId"], cashier_);
  EXPECT_EQ(opened.value["status"], "open");
  EXPECT_EQ(opened.value["closedAt"], nullptr);
  EXPECT_EQ(opened.value["openedAt"], scalar("SELECT opened_at FROM shifts"));
  EXPECT_EQ(call("get_current_shift", {{"userId", cashier_}}).value, opened.value);

  log::Capture cap;
  auto again = call("open_shift", {{"userId", cashier_}});
  EXPECT_EQ(again.error_type(), "Validation");
  EXPECT_EQ(again.error_message(), "Смена уже открыта");
  EXPECT_EQ(cap.find("[FIX:shift-open] Shift already open id=" + opened.value["id"].get<std::string>() +
                     " user_id=" + cashier_)
                .size(),
            1u);
  EXPECT_EQ(count("shifts"), 1);

  // Another user may have a shift of their own at the same time.
  EXPECT_FALSE(open_shift_as(other_cashier_).empty());
}

TEST_F(ShiftTest, OnlyTheUserThemself) {
  std::string shift = open_shift_as(cashier_);
  struct Case {
    const char* name;
    std::optional<std::string> session;
  };
  const Case cases[] = {
      {"the owner for a cashier", owner_}, {"another cashier", other_cashier_}, {"nobody logged in", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    login_as(c.session);
    EXPECT_EQ(call("open_shift", {{"userId", cashier_}}).error_message(), "errors.access_denied");
    EXPECT_EQ(call("get_current_shift", {{"userId", cashier_}}).error_message(), "errors.access_denied");
    EXPECT_EQ(call("close_shift", {{"shiftId", shift}}).error_message(), "errors.access_denied");
  }
  EXPECT_EQ(call("close_shift", {{"shiftId", "no-such-shift"}}).error_message(), "Record not found");
  EXPECT_EQ(scalar("SELECT status FROM shifts"), "open");
}

TEST_F(ShiftTest, TwoOpensAtOnceLeaveOneOpenShift) {
  login_as(cashier_);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    std::latch go(2);
    std::optional<Answer> a, b;
    auto open = [&](std::optional<Answer>& out) {
      go.arrive_and_wait();
      out = call("open_shift", {{"userId", cashier_}});
    };
    std::thread ta(open, std::ref(a));
    std::thread tb(open, std::ref(b));
    ta.join();
    tb.join();
    ASSERT_NE(a->ok, b->ok);
    EXPECT_EQ((a->ok ? *b : *a).error_message(), "Смена уже открыта");
    EXPECT_EQ(count("SELECT COUNT(*) FROM shifts WHERE status = 'open'"), 1);
    sql("UPDATE shifts SET status = 'closed', closed_at = '2024-01-01T00:00:00Z'");
  }
}

TEST_F(ShiftTest, CloseAnswersTheClosedShiftAndRefusesASecondClose) {
  std::string shift = open_shift_as(cashier_);

  auto a = call("close_shift", {{"shiftId", shift}});

  ASSERT_TRUE(a.ok) << a.value.dump();
  EXPECT_EQ(a.value["shift"]["status"], "closed");
  EXPECT_EQ(a.value["shift"]["closedAt"].get<std::string>().size(), 20u);
  EXPECT_EQ(a.value["totals"], totals("0", "0", "0", 0));
  std::string closed_at = scalar("SELECT closed_at FROM shifts");
  log::Capture cap;
  auto again = call("close_shift", {{"shiftId", shift}});
  EXPECT_EQ(again.error_message(), "Смена уже закрыта");
  EXPECT_TRUE(cap.has("[shifts::service] close_shift: already closed id=" + shift));
  EXPECT_EQ(scalar("SELECT closed_at FROM shifts"), closed_at);
}

TEST_F(ShiftTest, TotalsOfTheWorkedExamples) {
  set_block_zero_stock("false");
  struct Case {
    const char* name;
    std::function<std::string()> make;  // fills a shift and answers its id
    json expected;
  };
  const Case cases[] = {
      {"three sales by cash and card",
       [&] {
         std::string s = open_shift_as(cashier_);
         sell_paid(s, {{cash_, "1000.00"}});
         sell_paid(s, {{cash_, "250.5"}});
         sell_paid(s, {{card_, "500"}});
         return s;
       },
       totals("1250.50", "500", "1750.50", 3)},
      {"a mixed payment adds to both totals",
       [&] {
         std::string s = open_shift_as(cashier_);
         sell_paid(s, {{cash_, "300"}, {card_, "200"}});
         return s;
       },
       totals("300", "200", "500", 1)},
      {"a cancelled sale counts nowhere",
       [&] {
         std::string s = open_shift_as(cashier_);
         sell_paid(s, {{cash_, "100"}});
         std::string cancelled = sell_paid(s, {{card_, "700"}});
         login_as(owner_);
         EXPECT_TRUE(call("cancel_sale", {{"saleId", cancelled}}).ok);
         return s;
       },
       totals("100", "0", "100", 1)},
      {"a sale returned in the same shift",
       [&] {
         std::string s = open_shift_as(cashier_);
         refund(sell_paid(s, {{cash_, "1000.00"}}), s, cash_, "1000.00");
         return s;
       },
       totals("0.00", "0", "0", 1)},
      {"a card sale refunded in cash",
       [&] {
         std::string s = open_shift_as(cashier_);
         sell_paid(s, {{cash_, "500"}});
         refund(sell_paid(s, {{card_, "200"}}), s, cash_, "200");
         return s;
       },
       totals("300", "200", "500", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shift = c.make();
    EXPECT_EQ(totals_of_close(shift), c.expected);
  }
}

TEST_F(ShiftTest, ReturnsCountInTheShiftThatMadeThem) {
  set_block_zero_stock("false");
  std::string first = open_shift_as(cashier_);
  std::string sold_early = sell_paid(first, {{cash_, "300.00"}});
  std::string second = open_shift_as(other_cashier_);
  refund(sold_early, second, cash_, "300.00");
  std::string third = open_shift_as(owner_);
  std::string sold_third = sell_paid(third, {{card_, "80"}});

  // The first shift keeps its sale in full; the second shift's totals fall by the refund.
  EXPECT_EQ(totals_of_close(first), totals("300.00", "0", "300.00", 1));
  EXPECT_EQ(totals_of_close(second), totals("-300.00", "0", "-300.00", 0));
  // The cash flag is the method's flag at the close.
  sql("UPDATE payment_methods SET is_cash = 1 WHERE id = '" + card_ + "'");
  EXPECT_EQ(totals_of_close(third), totals("80", "0", "80", 1));
  (void)sold_third;
}

TEST_F(ShiftTest, ReturnsThroughTheReturnCommandNetTheTotals) {
  set_block_zero_stock("false");
  sql("UPDATE role_permissions SET enabled = 1 WHERE role = 'cashier' AND permission = 'screen.reports'");
  std::string a = open_shift_as(cashier_);
  sell_paid(a, {{cash_, "1000.00"}});
  std::string by_card = sell_paid(a, {{card_, "500"}});
  std::string late = sell_paid(a, {{cash_, "300"}});
  auto returned = call("create_return", {{"saleId", by_card},
                                         {"shiftId", a},
                                         {"payments", json::array({{{"paymentMethodId", cash_}, {"amount", "500"}}})}});
  ASSERT_TRUE(returned.ok) << returned.value.dump();
  std::string b = open_shift_as(other_cashier_);
  auto later = call(
      "create_return",
      {{"saleId", late}, {"shiftId", b}, {"payments", json::array({{{"paymentMethodId", card_}, {"amount", "300"}}})}});
  ASSERT_TRUE(later.ok) << later.value.dump();

  EXPECT_EQ(totals_of_close(a), totals("800.00", "500", "1300.00", 3));
  EXPECT_EQ(totals_of_close(b), totals("0", "-300", "-300", 0));
}

TEST_F(ShiftTest, BadStoredAmountsKeepTheShiftOpen) {
  set_block_zero_stock("false");
  struct Case {
    const char* name;
    const char* amounts[2];
    std::string type, message, logged;
  };
  const Case cases[] = {
      {"an amount that is not a decimal",
       {"abc", "1"},
       "Database",
       "Invalid stored payment amount",
       "[FIX:shift-totals] Invalid stored payment"},
      {"a sum beyond the range",
       {"79228162514264337593543950335", "1"},
       "Validation",
       "errors.amount_too_large",
       "[FIX:shift-totals] Decimal arithmetic exceeded supported range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shift = open_shift_as(cashier_);
    for (const char* amount : c.amounts) {
      std::string sale = sell_paid(shift, {{cash_, "1"}});
      sql(std::string("UPDATE sale_payments SET amount = '") + amount + "' WHERE sale_id = '" + sale + "'");
    }
    log::Capture cap;
    auto a = call("close_shift", {{"shiftId", shift}});
    EXPECT_EQ(a.error_type(), c.type);
    EXPECT_EQ(a.error_message(), c.message);
    EXPECT_EQ(cap.find(c.logged).size(), 1u);
    EXPECT_EQ(scalar("SELECT status FROM shifts WHERE id = '" + shift + "'"), "open");
    sql("UPDATE shifts SET status = 'closed' WHERE id = '" + shift + "'");
  }
}

}  // namespace
}  // namespace varno::test
