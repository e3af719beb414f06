// Goods receipts through the real dispatcher: the weighted average cost, line validation, what a receipt
// stores and answers, and that a failure at the last insert leaves nothing of the receipt.
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/log.h"
#include "inventory_fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// As a quantity it must be refused with kTooLarge, not as a malformed number.
constexpr const char* kMax = "79228162514264337593543950335";  // 2^96 - 1
// The same message answers a quantity and a cost out of bounds, so a case that expects it should
// break only one of the two limits to show which one is meant.
constexpr const char* kTooLarge = "Количество или стоимость слишком велики";

// Sends receipts through the fixture's document helper and reads the results back from the answer,
// the journal and products.avg_cost. A receipt touches all three, so the tests check them
// together: after a success they must agree, and after a failure both the row counts and the
// averages must be as before.
class Receipts : public InventoryFixture {
 protected:
  Answer receive(const std::vector<json>& lines, const json& extra = json::object()) {
    return document("receive_goods", lines, extra);
  }
};

// Quantity and cost travel as strings, so that their scale survives: "11.50" and "11.5" are
// different inputs here. Request keys are camelCase, while the answer's are snake_case.
json line(const std::string& product, const std::string& qty, const std::string& cost) {
  return {{"productId", product}, {"quantity", qty}, {"costPerUnit", cost}};
}

// One product's receipt and its expected outcome. For a refused case final_avg repeats old_avg,
// because a refusal must leave the average alone.
struct AvgCase {
  const char* name;
  std::vector<const char*> stock;  // quantities already in the journal
  const char* old_avg;
  std::vector<std::pair<const char*, const char*>> lines;  // quantity, cost
  std::vector<const char*> movement_costs;                 // expected, in line order; empty when refused
  const char* final_avg;                                   // expected avg_cost afterwards
  const char* error = nullptr;                             // expected Validation message
};

// With stock above zero the new average is (stock * old average + quantity * cost) / (stock +
// quantity): 10 at 100 plus 5 at 120 gives 1600 / 15 = 106.6667. With stock at or below zero the
// old average is ignored and the entered cost taken. The journal row of a receipt carries the
// average after its line, not the entered cost.
TEST_F(Receipts, WeightedAverageCost) {
  // Ties at the fourth place go to the even digit: 0.0001 / 2 = 0.00005 becomes 0.0000, and 0.0003
  // / 2 = 0.00015 becomes 0.0002. A later line of the same product blends with the earlier one: 2
  // at 10, then 2 at 20, leave 10 and then 15. The quantity bound applies to the sum of a
  // product's lines: 600000000 + 400000000 just passes.
  const std::vector<AvgCase> cases = {
      {"stock and average blend", {"10"}, "100", {{"5", "120"}}, {"106.6667"}, "106.6667"},
      {"exact quotient keeps its scale", {"4"}, "10.50", {{"4", "11.50"}}, {"11.00"}, "11.00"},
      {"first receipt keeps the entered cost", {}, "0", {{"3", "120.5"}}, {"120.5"}, "120.5"},
      {"first receipt is rounded to four places", {}, "0", {{"1", "99.99999"}}, {"100.0000"}, "100.0000"},
      {"half goes to the even digit (down)", {"1"}, "0.0001", {{"1", "0"}}, {"0.0000"}, "0.0000"},
      {"half goes to the even digit (up)", {"1"}, "0.0003", {{"1", "0"}}, {"0.0002"}, "0.0002"},
      {"stock below zero takes the entered cost", {"-3"}, "50", {{"2", "70"}}, {"70"}, "70"},
      {"one product twice in one receipt", {}, "0", {{"2", "10"}, {"2", "20"}}, {"10", "15"}, "15"},
      {"overflow is refused", {"1"}, "1", {{kMax, "1"}}, {}, "1", kTooLarge},
      // One product's quantity in one receipt and a cost per unit are bounded, so that no stock sum or
      // stock value over the shop's documents leaves the decimal range.
      {"the largest quantity on zero stock", {}, "0", {{"1000000000", "1"}}, {"1"}, "1"},
      {"a quantity just above the bound", {}, "0", {{"1000000000.0001", "1"}}, {}, "0", kTooLarge},
      {"one product's lines up to the bound", {}, "0", {{"600000000", "1"}, {"400000000", "3"}}, {"1", "1.8"}, "1.8"},
      {"one product's lines just above it", {}, "0", {{"600000000", "1"}, {"400000000.0001", "3"}}, {}, "0", kTooLarge},
      {"a cost just below the bound", {}, "0", {{"1", "9999999999.9999"}}, {"9999999999.9999"}, "9999999999.9999"},
      {"a cost at the bound", {}, "0", {{"1", "10000000000"}}, {"10000000000"}, "10000000000"},
      {"a cost just above the bound", {}, "0", {{"1", "10000000000.0001"}}, {}, "0", kTooLarge},
      {"the largest stock at the largest cost blends in range",
       {"200000000000000000"},
       "10000000000",
       {{"1000000000", "10000000000"}},
       {"10000000000"},
       "10000000000"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A product of its own for each case, so that the stock and average of one case never reach
    // the next.
    const std::string p = "avg" + std::to_string(++n);
    product(p, p, c.old_avg);
    for (const char* q : c.stock) movement(p, q, q[0] == '-' ? "sale" : "receipt");
    std::vector<json> lines;
    for (const auto& [q, cost] : c.lines) lines.push_back(line(p, q, cost));
    // Taken after the stock is set up, since document_rows counts those journal rows too.
    const auto before = document_rows();

    auto a = receive(lines);

    // Checked ahead of the branch, so it covers both outcomes: the new average or, after a
    // refusal, the old one.
    EXPECT_EQ(avg_cost(p), c.final_avg);
    if (c.error) {
      EXPECT_EQ(a.error_type(), "Validation");
      EXPECT_EQ(a.error_message(), c.error);
      EXPECT_EQ(document_rows(), before);
      continue;
    }
    ASSERT_TRUE(a.ok) << a.value.dump();
    const std::string rid = a.value["receipt"]["id"];
    std::vector<std::string> costs;
    auto conn = state_->pool->acquire();
    // The order by id stands for line order, so this relies on a receipt's journal ids rising from
    // line to line.
    auto st = conn->prepare("SELECT cost_per_unit FROM stock_movements WHERE document_id = ? ORDER BY id");
    st.bind(1, rid);
    while (st.step()) costs.push_back(st.text(0));
    EXPECT_EQ(costs, std::vector<std::string>(c.movement_costs.begin(), c.movement_costs.end()));
    // Lines keep the entered cost, not the average.
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(a.value["lines"][i]["cost_per_unit"], c.lines[i].second);
  }
}

// Cases with two faults fix the order of the checks. In "0" with cost "x" the cost is reported, so
// both numbers are parsed before any sign is tested; in "-1" with "-5" the quantity's sign comes
// first. The row count after all cases also covers the bad second line, whose first line was good.
TEST_F(Receipts, LineChecksRefuseBeforeWriting) {
  product("p1");
  expect_refusals(
      "receive_goods",
      {
          {"no lines", {}, "Добавьте хотя бы одну строку"},
          {"quantity not a number", {line("p1", "abc", "1")}, "Некорректное количество: abc"},
          {"empty quantity", {line("p1", "", "1")}, "Некорректное количество: "},
          {"cost checked before the sign", {line("p1", "0", "x")}, "Некорректная цена поступления: x"},
          {"quantity sign before cost sign", {line("p1", "-1", "-5")}, "Количество должно быть больше нуля"},
          {"negative cost", {line("p1", "1", "-0.01")}, "Цена поступления не может быть отрицательной"},
          {"a bad second line", {line("p1", "1", "1"), line("p1", "0", "1")}, "Количество должно быть больше нуля"},
          {"unknown product", {line("nope", "1", "1")}, "Товар недоступен"},
      });
  EXPECT_EQ(document_rows(), 0);
  EXPECT_EQ(avg_cost("p1"), "0");

  // An unknown supplier is caught by the foreign key rather than by a line check, hence the
  // Database type. The receipt must still leave no rows.
  auto fk = receive({line("p1", "1", "1")}, {{"supplierId", "missing"}});
  EXPECT_EQ(fk.error_type(), "Database") << fk.value.dump();
  EXPECT_TRUE(fk.error_message().ends_with("FOREIGN KEY constraint failed")) << fk.error_message();
  EXPECT_EQ(document_rows(), 0);
}

TEST_F(Receipts, StoresAndAnswersTheReceipt) {
  product("p1", "Молоко");
  log::Capture cap;
  // The second line is given as a positional array: product, quantity, cost. Parsing drops the
  // leading zeros of "007.50" but keeps its trailing one, and the supplier and notes lose outer
  // whitespace, the no-break space included.
  auto a = receive({line("p1", "007.50", "120.00"), json::array({"p1", "2.500", "0"})},
                   {{"supplierId", "  s1\t"}, {"notes", "  партия 5 \u00a0"}});
  ASSERT_TRUE(a.ok) << a.value.dump();

  const auto& r = a.value["receipt"];
  EXPECT_EQ(r["supplier_id"], "s1");
  EXPECT_EQ(r["supplier_name"], "ТОО Поставщик");
  EXPECT_EQ(r["notes"], "партия 5");
  ASSERT_EQ(a.value["lines"].size(), 2u);
  EXPECT_EQ(a.value["lines"][0]["quantity"], "7.50");
  EXPECT_EQ(a.value["lines"][0]["product_name"], "Молоко");
  EXPECT_EQ(a.value["lines"][1]["quantity"], "2.500");
  // The first line meets no stock and keeps 120.00; the second brings 2.500 for nothing, so (7.50
  // * 120 + 2.500 * 0) / 10 = 90.0.
  EXPECT_EQ(scalar("SELECT group_concat(quantity || '@' || cost_per_unit || ':' || movement_type, ' ') "
                   "FROM (SELECT * FROM stock_movements ORDER BY id)"),
            "7.50@120.00:receipt 2.500@90.0:receipt");
  EXPECT_EQ(avg_cost("p1"), "90.0");

  // The detail and the list show the same document.
  auto detail = call("get_receipt_detail", {{"id", r["id"]}});
  ASSERT_TRUE(detail.ok);
  EXPECT_EQ(detail.value, a.value);
  auto list = call("list_receipts");
  ASSERT_EQ(list.value.size(), 1u);
  // A copy, because lines_count is removed from it: apart from that key the listed entry must
  // equal the receipt in the answer.
  auto listed = list.value[0];
  EXPECT_EQ(listed["lines_count"], 2);
  listed.erase("lines_count");
  EXPECT_EQ(listed, r);

  // At the default level a good receipt leaves exactly its four INFO lines, inside its span.
  int infos = 0;
  for (const auto& e : cap.events())
    if (e.level == log::Level::Info) {
      ++infos;
      EXPECT_EQ(e.spans, std::vector<std::string>{"[FIX:receipt-atomic]"}) << e.message;
    }
  EXPECT_EQ(infos, 4);
  // The log shows the supplier as it was sent, before trimming.
  EXPECT_TRUE(cap.has("[inventory::service] receive_goods: 2 lines, supplier=Some(\"  s1\\t\")"));
  EXPECT_TRUE(cap.has("[FIX:inventory-atomic] document committed"));

  // A supplier of spaces only means no supplier: it is stored as null instead of failing the
  // foreign key.
  auto blank = receive({line("p1", "1", "1")}, {{"supplierId", "   "}, {"notes", nullptr}});
  ASSERT_TRUE(blank.ok) << blank.value.dump();
  EXPECT_TRUE(blank.value["receipt"]["supplier_id"].is_null());
  EXPECT_TRUE(blank.value["receipt"]["supplier_name"].is_null());
  EXPECT_TRUE(blank.value["receipt"]["notes"].is_null());
}

TEST_F(Receipts, FailureAtTheLastInsertLeavesNothing) {
  product("p1", "Первый", "10");
  product("p2", "Второй", "20");
  movement("p1", "5");
  // Fires only for p2, the second line, so p1's line has already been processed when the insert
  // fails.
  sql("CREATE TRIGGER fail_last BEFORE INSERT ON stock_movements WHEN NEW.product_id = 'p2' "
      "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
  const auto before = document_rows();
  log::Capture cap;

  auto a = receive({line("p1", "5", "30"), line("p2", "1", "40")}, {{"supplierId", "s1"}});

  EXPECT_EQ(a.error_type(), "Database");
  EXPECT_TRUE(a.error_message().ends_with("injected failure")) << a.error_message();
  EXPECT_EQ(document_rows(), before);
  EXPECT_EQ(count("receipts"), 0);
  // p1 had moved to (5 * 10 + 5 * 30) / 10 = 20, as the log line below shows; reading 10 again
  // proves that the update was undone with the rows.
  EXPECT_EQ(avg_cost("p1"), "10");
  EXPECT_EQ(avg_cost("p2"), "20");
  // The first line had been written before the failure, inside the transaction.
  EXPECT_TRUE(cap.has("[inventory::queries] update_product_avg_cost product_id=p1 new_avg_cost=20"));
  auto errors = cap.find("");
  bool logged = false;
  // The logged error has a "Database error: " prefix that the answer's message lacks, and it must
  // be written while the receipt's span is still open.
  for (const auto& e : errors)
    if (e.level == log::Level::Error && e.field("error") &&
        *e.field("error") == "Database error: " + a.error_message() &&
        e.spans == std::vector<std::string>{"[FIX:receipt-atomic]"})
      logged = true;
  EXPECT_TRUE(logged);

  // The connection went back clean: the next receipt works.
  sql("DROP TRIGGER fail_last");
  auto again = receive({line("p2", "1", "40")});
  EXPECT_TRUE(again.ok) << again.value.dump();
  // p2 still has no stock, so the entered 40 replaces the old 20 without blending.
  EXPECT_EQ(avg_cost("p2"), "40");
}

TEST_F(Receipts, InactiveProductOnTheLastLineUndoesTheEarlierLines) {
  product("p1");
  product("p2");
  product("off", "Снят", "0", false);
  auto a = receive({line("p1", "1", "5"), line("p2", "1", "6"), line("off", "1", "7")});
  EXPECT_EQ(a.error_message(), "Товар недоступен");
  EXPECT_EQ(document_rows(), 0);
  // Checked besides the rows, because the average lives in products, which document_rows does not
  // count.
  EXPECT_EQ(avg_cost("p1"), "0");
}

// A long receipt that comes back to the same products, onto stock above zero, at zero and below zero, with
// quantities and costs of different scales: the journal rows and the averages it leaves, line by line, are
// the ones the receipt has always stored.
TEST_F(Receipts, RepeatedProductsStoreTheSameJournalAndAverages) {
  product("A", "A", "100");
  movement("A", "10");
  product("B", "B", "0");
  product("C", "C", "50");
  // Each line of C adds 0.125, so its stock runs -0.3, -0.175, -0.05, 0.075. The first three lines
  // take their entered cost, and the fourth is the first to blend: (0.075 * 100 + 0.125 * 1000) /
  // 0.2 = 662.5.
  movement("C", "-0.3", "sale");
  product("D", "D", "12.34");
  movement("D", "7");
  const char* products[] = {"A", "B", "C", "D"};
  const char* quantities[] = {"1", "2.5", "0.125", "10", "3"};
  const char* costs[] = {"100", "99.99", "120.5", "0", "57.3333", "1000"};
  std::vector<json> lines;
  // The product depends only on i % 5, giving A, D, C, B, A in each group of five, so every
  // product keeps its own quantities, and A comes twice. Costs repeat every six lines and so shift
  // against the products.
  for (int i = 0; i < 50; ++i) lines.push_back(line(products[(i * 3 + i / 5) % 4], quantities[i % 5], costs[i % 6]));

  auto a = receive(lines);
  ASSERT_TRUE(a.ok) << a.value.dump();

  using Row = std::tuple<std::string, std::string, std::string, std::string>;  // product, quantity, cost, type
  std::vector<Row> journal;
  {
    // The block ends the statement and lets go of the connection before the averages are read.
    auto conn = state_->pool->acquire();
    auto st = conn->prepare(
        "SELECT product_id, quantity, cost_per_unit, movement_type FROM stock_movements WHERE document_id = ? "
        "ORDER BY id");
    st.bind(1, a.value["receipt"]["id"].get<std::string>());
    while (st.step()) journal.emplace_back(st.text(0), st.text(1), st.text(2), st.text(3));
  }
  // Each average is rounded to four places before the next line uses it, and the table depends on
  // that. A's third row is (14 * 90.8571 + 1000) / 15 = 151.4666; carrying the unrounded average
  // would give 151.4667.
  const std::vector<Row> expected = {
      {"A", "1", "100", "receipt"},          {"D", "2.5", "35.4058", "receipt"},
      {"C", "0.125", "120.5", "receipt"},    {"B", "10", "0", "receipt"},
      {"A", "3", "90.8571", "receipt"},      {"A", "1", "151.4666", "receipt"},
      {"D", "2.5", "48.8629", "receipt"},    {"C", "0.125", "99.99", "receipt"},
      {"B", "10", "60.25", "receipt"},       {"A", "3", "126.2222", "receipt"},
      {"A", "1", "122.5965", "receipt"},     {"D", "2.5", "212.8521", "receipt"},
      {"C", "0.125", "100", "receipt"},      {"B", "10", "73.4967", "receipt"},
      {"A", "3", "122.3106", "receipt"},     {"A", "1", "116.9927", "receipt"},
      {"D", "2.5", "189.9817", "receipt"},   {"C", "0.125", "662.5", "receipt"},
      {"B", "10", "80.1225", "receipt"},     {"A", "3", "115.0308", "receipt"},
      {"A", "1", "115.2334", "receipt"},     {"D", "2.5", "165.6251", "receipt"},
      {"C", "0.125", "429.7436", "receipt"}, {"B", "10", "264.0980", "receipt"},
      {"A", "3", "113.7101", "receipt"},     {"A", "1", "113.2675", "receipt"},
      {"D", "2.5", "160.4972", "receipt"},   {"C", "0.125", "310.3704", "receipt"},
      {"B", "10", "229.6372", "receipt"},    {"A", "3", "191.5086", "receipt"},
      {"A", "1", "188.8941", "receipt"},     {"D", "2.5", "154.3230", "receipt"},
      {"C", "0.125", "269.0942", "receipt"}, {"B", "10", "196.8319", "receipt"},
      {"A", "3", "178.5077", "receipt"},     {"A", "1", "199.5716", "receipt"},
      {"D", "2.5", "149.2931", "receipt"},   {"C", "0.125", "238.8970", "receipt"},
      {"B", "10", "187.2904", "receipt"},    {"A", "3", "185.3165", "receipt"},
      {"A", "1", "182.3401", "receipt"},     {"D", "2.5", "221.3869", "receipt"},
      {"C", "0.125", "217.8520", "receipt"}, {"B", "10", "177.5904", "receipt"},
      {"A", "3", "178.3070", "receipt"},     {"A", "1", "174.5132", "receipt"},
      {"D", "2.5", "208.5702", "receipt"},   {"C", "0.125", "320.7662", "receipt"},
      {"B", "10", "169.8314", "receipt"},    {"A", "3", "170.0418", "receipt"},
  };
  EXPECT_EQ(journal, expected);
  // Each final average equals the cost in that product's last journal row above.
  for (const auto& [p, avg] : std::vector<std::pair<const char*, const char*>>{
           {"A", "170.0418"}, {"B", "169.8314"}, {"C", "320.7662"}, {"D", "208.5702"}})
    EXPECT_EQ(avg_cost(p), avg) << p;
  // The answer lists the lines as entered, in their order.
  ASSERT_EQ(a.value["lines"].size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(a.value["lines"][i]["product_id"], lines[i]["productId"]) << i;
    // Comparing the text directly works because these inputs are already in the form the parser
    // writes back, with no leading zeros.
    EXPECT_EQ(a.value["lines"][i]["quantity"], lines[i]["quantity"]) << i;
    EXPECT_EQ(a.value["lines"][i]["cost_per_unit"], lines[i]["costPerUnit"]) << i;
  }
}

}  // namespace
}  // namespace varno::test
