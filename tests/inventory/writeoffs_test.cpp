// Write-offs through the real dispatcher: repeated products merged, never below zero, validation before
// any lookup, what a write-off stores and answers.
#include <vector>

#include <gtest/gtest.h>

#include "inventory_fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Sends write-offs as commands and checks the answer together with the rows they leave in the
// document tables and the journal. Stock has to be seeded with movement() first, since a write-off
// above the journal's sum is refused. One test follows a successful document through the levels,
// detail and list commands; another runs a table of refusals between two snapshots of the document
// rows.
class WriteOffs : public InventoryFixture {
 protected:
  Answer write_off(const std::vector<json>& lines, const json& extra = json::object()) {
    return document("write_off", lines, extra);
  }
};

// The quantity travels as text, so places such as "1.50" and malformed input such as "x" reach the
// command unchanged.
json line(const std::string& product, const std::string& qty) { return {{"productId", product}, {"quantity", qty}}; }

TEST_F(WriteOffs, MergesRepeatedProductsAndKeepsTheAverageCost) {
  product("p1", "Хлеб", "12.3456");
  product("p2", "Соль", "3");
  movement("p1", "5");
  movement("p2", "1");

  // The two p1 lines are not neighbours, and the p2 line uses the positional form, product then
  // quantity. Three lines come in and two are stored, with p1 at 1.50 + 2 = 3.50.
  auto a = write_off({line("p1", "1.50"), json::array({"p2", "1"}), line("p1", "2")}, {{"reason", "  порча  "}});
  ASSERT_TRUE(a.ok) << a.value.dump();

  EXPECT_EQ(a.value["writeoff"]["reason"], "порча");
  ASSERT_EQ(a.value["lines"].size(), 2u);
  EXPECT_EQ(scalar("SELECT quantity FROM writeoff_lines WHERE product_id = 'p1'"), "3.50");
  // The journal holds the merged quantity negated, at the product's average cost with all its
  // places; the '@' only joins both columns into one value.
  EXPECT_EQ(scalar("SELECT quantity || '@' || cost_per_unit FROM stock_movements "
                   "WHERE product_id = 'p1' AND movement_type = 'writeoff'"),
            "-3.50@12.3456");
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE movement_type = 'writeoff'"), 2);
  EXPECT_EQ(avg_cost("p1"), "12.3456");
  // p2 had exactly its stock written off; it now stands at zero.
  auto levels = call("get_stock_levels");
  ASSERT_TRUE(levels.ok);
  for (const auto& l : levels.value) EXPECT_EQ(l["current_stock"], std::string(l["product_id"] == "p1" ? "1.5" : "0"));

  auto detail = call("get_writeoff_detail", {{"id", a.value["writeoff"]["id"]}});
  // The detail is read back by id, so equality ties the command's answer to what was really
  // stored, lines and their order included.
  EXPECT_EQ(detail.value, a.value);
  auto list = call("list_writeoffs");
  ASSERT_EQ(list.value.size(), 1u);
  EXPECT_EQ(list.value[0], a.value["writeoff"]);
}

TEST_F(WriteOffs, RefusalsWriteNothing) {
  product("p1");
  product("neg");
  product("off", "Снят", "0", false);
  movement("p1", "4");
  movement("neg", "-2", "sale");
  // Nine in stock, so the refusal of one piece below can only come from the product being
  // inactive.
  movement("off", "9");
  // Taken after the seeding, so the comparison at the end shows a row left behind by whichever
  // refused case.
  const auto before = document_rows();
  // In the merged case 2 and 3 would each fit into the stock of 4, and only their sum of 5 does
  // not. In the lookup case "nope" comes first, yet the bad quantity of the second line is what
  // gets reported. The overflow is met while merging, so its message replaces the one about
  // missing stock.
  expect_refusals("write_off",
                  {
                      {"no lines", {}, "Добавьте хотя бы одну строку"},
                      {"merged total exceeds the stock",
                       {line("p1", "2"), line("p1", "3")},
                       "Недостаточно товара на складе (product_id=p1): есть 4, нужно 5"},
                      {"negative stock shows its sign",
                       {line("neg", "1")},
                       "Недостаточно товара на складе (product_id=neg): есть -2, нужно 1"},
                      {"zero with places", {line("p1", "0.000")}, "Количество должно быть больше нуля"},
                      {"negative quantity", {line("p1", "-1")}, "Количество должно быть больше нуля"},
                      {"empty quantity", {line("p1", "")}, "Некорректное количество: "},
                      {"every line is checked before any lookup",
                       {line("nope", "1"), line("p1", "x")},
                       "Некорректное количество: x"},
                      {"unknown product among good ones", {line("p1", "1"), line("nope", "1")}, "Товар недоступен"},
                      {"inactive product", {line("off", "1")}, "Товар недоступен"},
                      {"merged total overflows",
                       {line("p1", "79228162514264337593543950335"), line("p1", "1")},
                       "Количество слишком велико"},
                  });
  EXPECT_EQ(document_rows(), before);
}

TEST_F(WriteOffs, BlankReasonIsStoredAsNull) {
  product("p1");
  movement("p1", "2");
  // Trimming leaves nothing of this reason, and it must become NULL in the table, not an empty
  // string.
  auto a = write_off({line("p1", "1")}, {{"reason", " \t "}});
  ASSERT_TRUE(a.ok) << a.value.dump();
  EXPECT_TRUE(a.value["writeoff"]["reason"].is_null());
  EXPECT_EQ(count("SELECT COUNT(*) FROM writeoffs WHERE reason IS NULL"), 1);
}

}  // namespace
}  // namespace varno::test
