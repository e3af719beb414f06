// The order of the sale checks: each row breaks two rules and must be refused for the earlier one, with
// nothing written. Also the argument reader's texts for the cart records, which end the call before any
// check or log.
#include <gtest/gtest.h>

#include "core/log.h"
#include "support/shop_fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// The tests cover three stages a sale request passes: reading the arguments, the ordered checks,
// and the log entry a refusal leaves. Most calls are meant to fail, so the expected text
// identifies the stage that stopped them; the few accepted records at the end show what the reader
// tolerates.
class SaleChecksTest : public ShopFixture {};

TEST_F(SaleChecksTest, EarlierCheckWinsAndNothingIsWritten) {
  std::string open = open_shift_as(cashier_);
  std::string closed = "01CLOSEDSHIFT0000000000000";
  // The closed shift goes in by SQL, so it can stand beside the cashier's open one without opening
  // and closing a shift by command.
  sql("INSERT INTO shifts (id, user_id, status, closed_at) VALUES ('" + closed + "', '" + cashier_ +
      "', 'closed', '2024-01-01T00:00:00Z')");
  std::string stocked = add_product("Молоко", "100", "5");
  // Added without a quantity, so its stock is 0. The inactive product below has none either, which
  // lets its row break the stock rule as well.
  std::string empty = add_product("Сахар", "100");
  std::string inactive = add_product("Старый товар", "100");
  sql("UPDATE products SET is_active = 0 WHERE id = '" + inactive + "'");
  std::string off_method = "01INACTIVEMETHOD0000000000";
  sql("INSERT INTO payment_methods (id, name, is_cash, is_active) VALUES ('" + off_method + "', 'Старая', 1, 0)");

  struct Case {
    const char* name;
    std::string shift;
    json lines;
    json payments;
    std::string error;
  };
  // Pays exactly one unit at 100, so a row using it is not refused over its payment. The other one
  // names a switched-off method and serves as the later fault in rows about lines and stock.
  const json good_pay = json::array({pay(cash_, "100")});
  const json off_pay = json::array({pay(off_method, "100")});
  // The rows walk down the checks: lines present, number texts, signs, shift, product active,
  // price, stock, payment texts, method, payment rule, total. The rows up to the sign checks use
  // the closed shift as their second fault; from the inactive product on, the shift is open so
  // that the later checks are reached. In "payment rule, before the total", 40 tendered for 50 is
  // refused although 50 also misses the total of 100. A new check needs a row that pairs it with
  // the one after it.
  const Case cases[] = {
      {"no lines, before the shift", closed, json::array(), off_pay, "Добавьте хотя бы один товар"},
      {"quantity text, before the shift", closed, json::array({line(stocked, "abc", "100")}), good_pay,
       "Некорректное количество: abc"},
      {"price with a comma", closed, json::array({line(stocked, "1", "1,5")}), good_pay, "Некорректная цена: 1,5"},
      {"zero quantity", closed, json::array({line(stocked, "0", "100")}), good_pay,
       "Количество должно быть положительным, цена — неотрицательной"},
      {"negative price", closed, json::array({line(stocked, "1", "-0.01")}), good_pay,
       "Количество должно быть положительным, цена — неотрицательной"},
      {"closed shift, before prices", closed, json::array({line(stocked, "1", "99.99")}), good_pay,
       "Смена закрыта или не найдена"},
      {"inactive product, before stock", open, json::array({line(inactive, "1", "100")}), good_pay, "Товар недоступен"},
      {"price changed, before stock", open, json::array({line(empty, "1", "99.99")}), good_pay,
       "Цена товара изменилась. Обновите корзину"},
      {"no stock, before payments", open, json::array({line(empty, "1", "100")}), off_pay,
       "Товар «Сахар» отсутствует на складе: доступно 0, нужно 1"},
      {"amount text, before the method", open, json::array({line(stocked, "1", "100")}),
       json::array({pay(off_method, "сто")}), "Некорректная сумма оплаты: сто"},
      {"tendered text, before the method", open, json::array({line(stocked, "1", "100")}),
       json::array({pay(off_method, "100", "x")}), "Некорректная внесённая сумма"},
      {"inactive method even for a zero amount", open, json::array({line(stocked, "1", "100")}),
       json::array({pay(off_method, "0")}), "Способ оплаты недоступен"},
      {"payment rule, before the total", open, json::array({line(stocked, "1", "100")}),
       json::array({pay(cash_, "50", "40")}), "Некорректная сумма оплаты"},
      {"no payment", open, json::array({line(stocked, "1", "100")}), json::array(),
       "Сумма оплаты не совпадает с суммой продажи"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = sell(c.shift, c.lines, c.payments);
    EXPECT_EQ(a.error_type(), "Validation");
    EXPECT_EQ(a.error_message(), c.error);
  }
  // Checked once after all rows, so a write by any of them shows here. The opening stock of 5 does
  // not count as a document row.
  EXPECT_EQ(document_rows(), 0);
  EXPECT_EQ(stock_of(stocked), "5");
}

TEST_F(SaleChecksTest, RefusalIsLoggedOnceAsErrorInsideTheSpan) {
  std::string shift = open_shift_as(cashier_);
  std::string p = add_product("Молоко", "100", "5");
  // Capturing starts after the setup, so events from opening the shift and adding the product
  // can't enter the count below.
  log::Capture cap;

  // The amount equals the total of 100, so the only thing wrong is the 200 tendered on a card
  // payment.
  auto a = sell(shift, json::array({line(p, "1", "100")}), json::array({pay(card_, "100", "200")}));

  EXPECT_EQ(a.error_message(), "Некорректная сумма оплаты");
  EXPECT_TRUE(cap.has("[FIX:sale-validation] invalid payment amount"));
  std::vector<log::CapturedEvent> errors;
  for (const auto& e : cap.events())
    if (e.level == log::Level::Error) errors.push_back(e);
  // Fatal on purpose: the lines below index the first element. The same holds for the null check
  // before the field is dereferenced.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].target, "varno_lib::modules::sales::service");
  ASSERT_NE(errors[0].field("error"), nullptr);
  EXPECT_EQ(*errors[0].field("error"), "Validation error: Некорректная сумма оплаты");
  // Comparing the whole list also rules out a second, enclosing or nested span.
  EXPECT_EQ(errors[0].spans, std::vector<std::string>{"[FIX:sale-atomic]"});
}

TEST_F(SaleChecksTest, CartRecordReaderTexts) {
  std::string p = add_product("Молоко", "100", "5");
  const json ok_line = line(p, "1", "100");
  const json ok_pay = pay(cash_, "100");
  // The flag is held as json rather than bool so that a row can pass a string in its place.
  struct Case {
    const char* name;
    json lines, payments, allow;
    std::string text;
  };
  // The prefix names the argument that failed. Each row spoils one argument and keeps the others
  // readable, so a wrong prefix means the fault was blamed on the wrong one.
  const std::string frame = "invalid args `lines` for command `create_sale`: ";
  const std::string pay_frame = "invalid args `payments` for command `create_sale`: ";
  // A record may come as an object or as an array in field order, and the two fail differently: an
  // object lacking a key gives "missing field", while an array is judged by its length, 2 being
  // too short and 4 too long for the three fields of a line. Numbers are not turned into text: the
  // integer 2 is refused where "2" would be read.
  const Case cases[] = {
      {"line without quantity", json::array({{{"productId", p}, {"pricePerUnit", "1"}}}), json::array({ok_pay}), true,
       frame + "missing field `quantity`"},
      {"quantity as a number", json::array({{{"productId", p}, {"quantity", 2}, {"pricePerUnit", "1"}}}),
       json::array({ok_pay}), true, frame + "invalid type: integer `2`, expected a string"},
      {"null in place of a text", json::array({{{"productId", nullptr}, {"quantity", "1"}, {"pricePerUnit", "1"}}}),
       json::array({ok_pay}), true, frame + "invalid type: null, expected a string"},
      {"line array of two", json::array({json::array({p, "1"})}), json::array({ok_pay}), true,
       frame + "invalid length 2, expected struct CreateSaleLine with 3 elements"},
      {"line array of four", json::array({json::array({p, "1", "100", "x"})}), json::array({ok_pay}), true,
       frame + "invalid length 4, expected fewer elements in array"},
      {"line neither object nor array", json::array({"x"}), json::array({ok_pay}), true,
       frame + "invalid type: string \"x\", expected struct CreateSaleLine"},
      {"lines not a list", json::object(), json::array({ok_pay}), true,
       frame + "invalid type: map, expected a sequence"},
      {"payment without amountTendered", json::array({ok_line}),
       json::array({{{"paymentMethodId", cash_}, {"amount", "100"}}}), true,
       pay_frame + "missing field `amountTendered`"},
      {"flag as a string", json::array({ok_line}), json::array({ok_pay}), "true",
       "invalid args `allowNegativeStock` for command `create_sale`: invalid type: string \"true\", expected a "
       "boolean"},
  };
  // Nobody is logged in: the reader answers before any session check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Called directly instead of through sell(), which takes no allowNegativeStock. The shift does
    // not exist, so a call that got past the reader would end with some other text.
    auto a = call(
        "create_sale",
        {{"shiftId", "no-such-shift"}, {"lines", c.lines}, {"payments", c.payments}, {"allowNegativeStock", c.allow}});
    EXPECT_EQ(a.error_text(), c.text);
  }
  // A whole argument left out is worded differently from a field missing inside a record. The
  // empty lists pass the reader here; having no lines is refused only later, by the sale checks.
  auto missing = call("create_sale", {{"shiftId", "x"}, {"lines", json::array()}, {"payments", json::array()}});
  EXPECT_EQ(missing.error_text(),
            "invalid args `allowNegativeStock` for command `create_sale`: command create_sale missing required key "
            "allowNegativeStock");

  // Arrays in field order and objects with extra keys read alike.
  std::string shift = open_shift_as(cashier_);
  // A copy of the good line with one key the reader does not know, which must be ignored rather
  // than refused.
  json extra_key = ok_line;
  extra_key["productName"] = "Молоко";
  // Two lines of 1 × 100 make the 200 paid, and the stock of 5 covers both. The empty third
  // element of the payment is accepted as a tendered amount, unlike the text "x" in the checks
  // above.
  auto a = sell(shift, json::array({json::array({p, "1", "100"}), extra_key}),
                json::array({json::array({cash_, "200", ""})}));
  ASSERT_TRUE(a.ok) << a.value.dump();
  // The same product on two lines stays two lines in the answer.
  EXPECT_EQ(a.value["lines"].size(), 2u);
}

}  // namespace
}  // namespace varno::test
