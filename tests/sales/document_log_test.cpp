// The six document services log a failure alike: one ERROR event with the error's display form, inside
// the document's INFO span when the filter shows INFO for its target, and without the span (the event
// still written) when it hides it.
#include <gtest/gtest.h>

#include "core/log.h"
#include "support/shop_fixture.h"

namespace varno {
namespace {

using nlohmann::json;

// Sets the log filter for one test and puts the default back after it.
struct Filter {
  // A filter string that is not accepted fails the test here, before it can distort the checks on
  // spans.
  explicit Filter(const char* directives) { EXPECT_TRUE(log::set_filter(directives)); }
  // Runs on an early exit too, so a failed ASSERT does not leave the filter at "warn" for later
  // tests.
  ~Filter() { log::set_filter("info"); }
};

class DocumentLogTest : public test::ShopFixture {};

TEST_F(DocumentLogTest, FailureIsOneErrorInsideTheSpanThatInfoShows) {
  std::string shift = open_shift_as(owner_);
  std::string bread = add_product("Хлеб", "100", "10");
  // The return case needs a real sale: its refund of 1 must reach the comparison with the total of
  // 100 instead of stopping at an unknown sale.
  auto sold = sell(shift, json::array({line(bread, "1", "100")}), json::array({pay(cash_, "100", "100")}));
  ASSERT_TRUE(sold.ok) << sold.value.dump();
  const std::string sale = sold.value["sale"]["id"];
  const std::string sales = "varno_lib::modules::sales::service";
  const std::string inventory = "varno_lib::modules::inventory::service";

  // Holds one failing call and the single event expected from it. The message is empty for four of
  // the documents and names the function for the return and the parked cart; the reason is always
  // in the error field.
  struct Case {
    const char* name;
    const char* command;
    json args;
    const char* span;
    std::string target;
    const char* message;
    const char* error;
  };
  // The same table runs under both filters. This works because the refused return leaves the sale
  // unreturned, so the second round fails on the sum again and not on an existing return.
  const Case cases[] = {
      {"sale",
       "create_sale",
       {{"shiftId", shift}, {"lines", json::array()}, {"payments", json::array()}, {"allowNegativeStock", false}},
       "[FIX:sale-atomic]",
       sales,
       "",
       "Validation error: Добавьте хотя бы один товар"},
      {"cancellation",
       "cancel_sale",
       {{"saleId", "no-such-sale"}, {"reason", nullptr}},
       "[FIX:cancellation-atomic]",
       sales,
       "",
       "Not found: sale no-such-sale"},
      {"return",
       "create_return",
       {{"saleId", sale},
        {"shiftId", shift},
        {"payments", json::array({{{"paymentMethodId", cash_}, {"amount", "1"}}})}},
       "[FIX:return-atomic]",
       sales,
       "[sales::service] create_return failed",
       "Validation error: Сумма возврата не совпадает с суммой продажи"},
      {"parked cart",
       "park_sale",
       {{"label", nullptr}, {"lines", json::array()}},
       "[FIX:park-atomic]",
       sales,
       "[parked_sales::service] park_sale failed",
       "Validation error: Корзина пуста"},
      {"receipt",
       "receive_goods",
       {{"supplierId", nullptr}, {"notes", nullptr}, {"lines", json::array()}},
       "[FIX:receipt-atomic]",
       inventory,
       "",
       "Validation error: Добавьте хотя бы одну строку"},
      {"write-off",
       "write_off",
       {{"reason", nullptr}, {"lines", json::array()}},
       "[FIX:writeoff-atomic]",
       inventory,
       "",
       "Validation error: Добавьте хотя бы одну строку"},
  };
  // "warn" hides the INFO spans but still lets ERROR events through.
  for (const char* filter : {"info", "warn"}) {
    const bool info = std::string(filter) == "info";
    // Lives for the whole round, so the filter is already set when each case starts its capture.
    Filter set(filter);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " under " + filter);
      // A new capture for each case keeps events of earlier calls out of the count.
      log::Capture cap;
      auto a = call(c.command, c.args);
      ASSERT_FALSE(a.ok);
      std::vector<log::CapturedEvent> errors;
      // Events of other levels are ignored; only the number of ERROR events is fixed.
      for (const auto& e : cap.events())
        if (e.level == log::Level::Error) errors.push_back(e);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].target, c.target);
      EXPECT_EQ(errors[0].message, c.message);
      ASSERT_EQ(errors[0].fields.size(), 1u);
      EXPECT_EQ(errors[0].fields[0].name, "error");
      EXPECT_EQ(errors[0].fields[0].value, c.error);
      // The whole list is compared, so under "info" the event must sit in exactly one span, with
      // no other around it.
      EXPECT_EQ(errors[0].spans, info ? std::vector<std::string>{c.span} : std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace varno
