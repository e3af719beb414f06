// The SaleDetail record as receipt printing reads it back: what the writer writes reads back unchanged,
// both JSON forms are read, and refusals carry the reader's exact texts.
#include <gtest/gtest.h>

#include "cmd/args.h"
#include "modules/sales/records.h"

namespace varno::sales {
namespace {

using nlohmann::json;

// A hand-built record is turned into JSON text, parsed and read again, and comparing the two
// written texts shows whether anything was lost. The other tests feed the reader JSON directly:
// first forms it must accept, then damaged copies of this same record. Each refusal must arrive as
// a cmd::ValueError whose whole text matches, so the order in which the reader finds faults is
// tested as well.
SaleDetail sample() {
  SaleDetail d;
  d.sale = {"S1", "SH1", "150", "2024-05-01T09:30:00Z", false, "completed"};
  // The quotes in the name exercise JSON escaping. This line has no barcode while the next has an
  // empty one, and the two must stay distinct.
  d.lines.push_back({"L1", "S1", "P1", "Хлеб \"Дарын\"", "шт", "2", "75", "150", std::nullopt});
  d.lines.push_back({"L2", "S1", "P2", "Молоко", "л", "1.50", "0", "0", std::string("")});
  d.payments.push_back({"Y1", "S1", "M1", "Наличные", "150", ""});
  return d;
}

TEST(SaleDetailRecordTest, WrittenFormReadsBackUnchanged) {
  SaleDetail d = sample();
  // Going through text means the reader gets what a real caller would send. Parsing into this JSON
  // type also sorts the keys, so reading cannot depend on the order they were written in.
  json written = json::parse(d.to_json().dump());

  SaleDetail back = SaleDetail::from_json(written);

  // Comparing the two texts covers every written field at once.
  EXPECT_EQ(back.to_json().dump(), d.to_json().dump());
  EXPECT_FALSE(back.lines[0].product_barcode.has_value());
  // The check has to stop the test here, since the next line dereferences the optional.
  ASSERT_TRUE(back.lines[1].product_barcode.has_value());
  EXPECT_EQ(*back.lines[1].product_barcode, "");
  EXPECT_EQ(back.payments[0].amount_tendered, "");
}

TEST(SaleDetailRecordTest, AcceptedForms) {
  // The settings screen's test print: a line without the barcode key, no payments, extra keys skipped.
  json test_print = {{"sale",
                      {{"id", "test"},
                       {"shiftId", "test"},
                       {"total", "0"},
                       {"createdAt", ""},
                       {"hasReturn", false},
                       {"status", "completed"},
                       {"extra", 1}}},
                     {"lines", json::array({{{"id", "test"},
                                             {"saleId", "test"},
                                             {"productId", "test"},
                                             {"productName", "Тест"},
                                             {"unitName", "шт"},
                                             {"quantity", "1"},
                                             {"pricePerUnit", "0"},
                                             {"lineTotal", "0"},
                                             {"SaleId", 5}}})},
                     {"payments", json::array()}};
  // A missing barcode key reads as no barcode. "SaleId" holds a number where saleId needs a text,
  // but it differs in case and so is skipped like other unknown keys.
  SaleDetail d = SaleDetail::from_json(test_print);
  EXPECT_EQ(d.lines.size(), 1u);
  EXPECT_FALSE(d.lines[0].product_barcode.has_value());
  EXPECT_TRUE(d.payments.empty());

  // In this form fields are found by position: the outer array holds the sale, the lines and the
  // payments. A line has nine places, so an absent barcode must be written as null and cannot be
  // left out as it can in an object.
  json arrays = json::array({json::array({"S", "SH", "1", "t", true, "completed"}),
                             json::array({json::array({"L", "S", "P", "n", "u", "1", "1", "1", nullptr})}),
                             json::array({json::array({"Y", "S", "M", "m", "1", "1"})})});
  SaleDetail a = SaleDetail::from_json(arrays);
  EXPECT_TRUE(a.sale.has_return);
  EXPECT_EQ(a.payments[0].payment_method_name, "m");
}

TEST(SaleDetailRecordTest, RefusalTexts) {
  const json good = json::parse(sample().to_json().dump());
  // Works on a copy, so the cases do not affect each other. It replaces one top-level part of the
  // detail.
  auto with = [&](const std::string& key, json value) {
    json d = good;
    d[key] = std::move(value);
    return d;
  };
  // Does the same for one field of the first line and leaves the second line valid.
  auto line_with = [&](const std::string& key, json value) {
    json d = good;
    d["lines"][0][key] = std::move(value);
    return d;
  };
  json no_status = good;
  no_status["sale"].erase("status");
  json wrong_case = good;
  // The value is present, but under a key that differs in case, so the reader must report saleId
  // as missing.
  wrong_case["lines"][0].erase("saleId");
  wrong_case["lines"][0]["SaleId"] = "S1";
  // Both lists have a wrong type here. "lines" sorts before "payments", so the expected text is
  // the one about the string "x".
  json two_faults = with("payments", 1);
  two_faults["lines"] = "x";
  // Here a present key is wrong and another is absent. The wrong type is reported first, so
  // missing keys count only after the present ones have been read.
  json fault_and_missing = with("payments", 1);
  fault_and_missing.erase("sale");

  struct Case {
    const char* name;
    json value;
    std::string text;
  };
  // The expected texts are matched in full, including how each value is described. Array lengths
  // have two wordings: a line of 8 is told that 9 elements are needed, while a line of 10 is told
  // to send fewer.
  const Case cases[] = {
      {"null detail", nullptr, "invalid type: null, expected struct SaleDetail"},
      {"sale not a record", with("sale", "x"), "invalid type: string \"x\", expected struct SaleRecord"},
      {"sale without status", no_status, "missing field `status`"},
      {"hasReturn as a string",
       with("sale", {{"id", "S"},
                     {"shiftId", "SH"},
                     {"total", "1"},
                     {"createdAt", "t"},
                     {"hasReturn", "false"},
                     {"status", "completed"}}),
       "invalid type: string \"false\", expected a boolean"},
      {"lines not a list", with("lines", json::object()), "invalid type: map, expected a sequence"},
      {"decimal as a number", line_with("quantity", 2), "invalid type: integer `2`, expected a string"},
      {"key in another case", wrong_case, "missing field `saleId`"},
      {"tendered null",
       [&] {
         // Built in a lambda that is called on the spot, because neither helper above reaches into
         // a payment.
         json d = good;
         d["payments"][0]["amountTendered"] = nullptr;
         return d;
       }(),
       "invalid type: null, expected a string"},
      {"eight-element line", with("lines", json::array({json::array({"L", "S", "P", "n", "u", "1", "1", "1"})})),
       "invalid length 8, expected struct SaleDetailLine with 9 elements"},
      {"ten-element line",
       with("lines", json::array({json::array({"L", "S", "P", "n", "u", "1", "1", "1", nullptr, "x"})})),
       "invalid length 10, expected fewer elements in array"},
      {"short detail array", json::array({good["sale"]}),
       "invalid length 1, expected struct SaleDetail with 3 elements"},
      {"first faulty key in byte order", two_faults, "invalid type: string \"x\", expected a sequence"},
      {"faulty key before missing key", fault_and_missing, "invalid type: integer `1`, expected a sequence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)SaleDetail::from_json(c.value);
      // Reached only when the reader returns without throwing.
      ADD_FAILURE() << "accepted";
    } catch (const cmd::ValueError& e) {
      // An exception of another type is not caught here, and the test framework reports it as a
      // failure.
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

}  // namespace
}  // namespace varno::sales
