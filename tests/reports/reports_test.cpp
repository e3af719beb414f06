// The reports through the dispatcher on a compact fixture with explicit UTC times: two cashiers, a return
// taken by the other cashier in his own shift, a cancelled sale, mixed scales, a sale at 23:30Z.
#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>

#include "core/log.h"
#include "reports/equality.h"
#include "support/fixture.h"

namespace varno {
namespace {

using nlohmann::json;

// Most expected numbers below come from three daily nets. 29 February has 50; 1 March has 100.50 +
// 49.50 + 10.00 = 160.00; 2 March has 140.50 less the return of 100.50, which is 40.00. The
// payments and lines of each sale add up to its total, so the breakdowns can be checked against
// the same figures.
class ReportsTest : public test::DbFixture {
 protected:
  // Report days are local days: these answers are those of a shop in UTC.
  test::ScopedZone zone_{"UTC"};
  // The base set-up runs first, because the inserts need the database it prepares.
  void SetUp() override {
    DbFixture::SetUp();
    // Parents are inserted before the rows that refer to them, as the foreign keys demand. Sale x3
    // is cancelled and carries 999, so counting it by mistake would be plain in any sum. Return r1
    // belongs to A's sale x1 but to B's shift sB, which separates the seller from the cashier who
    // took the goods back.
    sql(R"(
      INSERT INTO users (id, name, role, pin_hash) VALUES ('O', 'Владелец', 'owner', ''),
        ('A', 'Алия', 'cashier', ''), ('B', 'Борис', 'cashier', '');
      INSERT INTO payment_methods (id, name, is_cash) VALUES ('pm_cash', 'Наличные', 1), ('pm_card', 'Карта', 0);
      INSERT INTO units (id, name) VALUES ('u1', 'шт');
      INSERT INTO products (id, name, barcode, unit_id) VALUES ('p1', 'Хлеб', '111', 'u1'), ('p2', 'Молоко', NULL, 'u1'),
        ('p3', 'Apple', NULL, 'u1');
      INSERT INTO shifts (id, user_id, opened_at, closed_at, status) VALUES
        ('s0', 'A', '2024-02-29T08:00:00Z', '2024-02-29T20:00:00Z', 'closed'),
        ('sA', 'A', '2024-03-01T08:00:00Z', '2024-03-01T23:59:00Z', 'closed'),
        ('sB', 'B', '2024-03-02T08:00:00Z', NULL, 'open');
      INSERT INTO sales (id, shift_id, total, created_at, status) VALUES
        ('x0', 's0', '50', '2024-02-29T10:00:00Z', 'completed'),
        ('x1', 'sA', '100.50', '2024-03-01T09:00:00Z', 'completed'),
        ('x2', 'sA', '49.50', '2024-03-01T23:30:00Z', 'completed'),
        ('x3', 'sA', '999', '2024-03-01T10:00:00Z', 'cancelled'),
        ('x5', 'sA', '10.00', '2024-03-01T12:00:00Z', 'completed'),
        ('x4', 'sB', '140.50', '2024-03-02T09:00:00Z', 'completed');
      INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) VALUES
        ('l0', 'x0', 'p1', '1', '50', '50'),
        ('l1', 'x1', 'p1', '1', '100.50', '100.50'),
        ('l2', 'x2', 'p2', '3', '16.50', '49.50'),
        ('l3', 'x3', 'p1', '9', '111', '999'),
        ('l5', 'x5', 'p3', '0.5', '20.00', '10.00'),
        ('l4a', 'x4', 'p2', '2', '16.50', '33.00'),
        ('l4b', 'x4', 'p3', '5.375', '20.00', '107.50');
      INSERT INTO sale_payments (id, sale_id, payment_method_id, amount, amount_tendered) VALUES
        ('y0', 'x0', 'pm_cash', '50', ''), ('y1', 'x1', 'pm_cash', '100.50', '200'), ('y2', 'x2', 'pm_card', '49.50', ''),
        ('y3', 'x3', 'pm_cash', '999', ''), ('y5', 'x5', 'pm_cash', '10.00', ''),
        ('y4a', 'x4', 'pm_cash', '40.50', '50'), ('y4b', 'x4', 'pm_card', '100.00', '');
      INSERT INTO returns (id, sale_id, shift_id, total, created_at) VALUES
        ('r1', 'x1', 'sB', '100.50', '2024-03-02T12:00:00Z');
      INSERT INTO return_lines (id, return_id, sale_line_id, product_id, quantity, price_per_unit, line_total) VALUES
        ('rl1', 'r1', 'l1', 'p1', '1', '100.50', '100.50');
      INSERT INTO return_payments (id, return_id, payment_method_id, amount) VALUES ('rp1', 'r1', 'pm_cash', '100.50');
    )");
    // Logs in after the inserts, since user O is one of them.
    login_as("O");
  }
};

TEST_F(ReportsTest, RevenueReportGolden) {
  // This parsed answer only shows that the command succeeds. Its JSON objects sort their keys by
  // name, so the order of the keys has to be read from the raw reply.
  auto a = call("get_revenue_report", {{"from", "2024-03-01"}, {"to", "2024-03-02"}});
  ASSERT_TRUE(a.ok) << a.value.dump();
  // Keys in order, decimals as strings: compare the ordered text of the answer.
  auto reply = dispatcher_->call("get_revenue_report", {{"from", "2024-03-01"}, {"to", "2024-03-02"}});
  // The scales are part of the contract. Card takings are 49.50 + 100.00 = 149.50, which is
  // 74.7500 percent of 200.00, while A's 160.00 gives 80.0. Products go by revenue from the
  // highest: p3 has 10.00 + 107.50 = 117.50, p2 has 49.50 + 33.00 = 82.50, and p1, sold and
  // returned, stays in the list with "0.00". Shift sB comes before sA because it opened later.
  const char* expected =
      R"({"total":"200.00","grossTotal":"300.50","returnsTotal":"100.50","salesCount":4,)"
      R"("returnsCount":1,"averageCheck":"50.00","comparison":{"previousFrom":"2024-02-28","previousTo":"2024-02-29",)"
      R"("previousTotal":"50","diff":"150.00","percent":"300.00"},"byPaymentMethod":[)"
      R"({"paymentMethodName":"Карта","amount":"149.50","percent":"74.7500"},)"
      R"({"paymentMethodName":"Наличные","amount":"50.50","percent":"25.2500"}],"byCashier":[)"
      R"({"cashierId":"A","cashierName":"Алия","amount":"160.00","percent":"80.0"},)"
      R"({"cashierId":"B","cashierName":"Борис","amount":"40.00","percent":"20.0"}],"shifts":[)"
      R"({"shiftId":"sB","cashierId":"B","cashierName":"Борис","openedAt":"2024-03-02T08:00:00Z","closedAt":null,)"
      R"("status":"open","receiptsCount":1,"grossRevenue":"140.50","returnsTotal":"100.50","netRevenue":"40.00"},)"
      R"({"shiftId":"sA","cashierId":"A","cashierName":"Алия","openedAt":"2024-03-01T08:00:00Z",)"
      R"("closedAt":"2024-03-01T23:59:00Z","status":"closed","receiptsCount":3,"grossRevenue":"160.00",)"
      R"("returnsTotal":"0","netRevenue":"160.00"}],"products":[)"
      R"({"productId":"p3","productName":"Apple","barcode":null,"unitName":"шт","totalQty":"5.875","totalRevenue":"117.50"},)"
      R"({"productId":"p2","productName":"Молоко","barcode":null,"unitName":"шт","totalQty":"5","totalRevenue":"82.50"},)"
      R"({"productId":"p1","productName":"Хлеб","barcode":"111","unitName":"шт","totalQty":"0","totalRevenue":"0.00"}],)"
      R"("periodFrom":"2024-03-01","periodTo":"2024-03-02"})";
  EXPECT_EQ(reply.json, expected);
}

TEST_F(ReportsTest, EveryReportAnswersAsTheRowByRowFoldDid) {
  // The second group holds the filter values: cashiers, payment methods and the two amount bounds.
  // The empty cashier is a value of its own and not a missing filter. The bounds 49.5 and 100.50
  // equal the totals of x2 and x1, so both edges are tested on a stored amount, one of them
  // written with another scale.
  reports::test::expect_same_answers(*dispatcher_, *state_->pool,
                                     {{"day", "2024-03-01", "2024-03-01"},
                                      {"day with a return only", "2024-03-02", "2024-03-02"},
                                      {"month", "2024-03-01", "2024-03-31"},
                                      {"year", "2024-01-01", "2024-12-31"},
                                      {"whole range", "2024-02-29", "2024-03-02"},
                                      {"every date", "0000-01-01", "9999-12-31"}},
                                     {{"A", "B", ""}, {"pm_card", "pm_cash"}, "49.5", "100.50"});
}

// Rows a file with its foreign keys once off can hold: a sale in a shift whose user is gone (its payments and
// lines still count, its total does not), a sale in no shift, a time in a form the program never writes.
TEST_F(ReportsTest, RowsWithoutTheirShiftOrUserOrWithAnOddTimeAnswerAsTheFoldDid) {
  sql(R"(
    PRAGMA foreign_keys = OFF;
    INSERT INTO shifts (id, user_id, opened_at, closed_at, status) VALUES
      ('sG', 'gone', '2024-03-01T07:00:00Z', '2024-03-01T18:00:00Z', 'closed');
    INSERT INTO sales (id, shift_id, total, created_at, status) VALUES
      ('x6', 'sG', '7.00', '2024-03-01T11:00:00Z', 'completed'),
      ('x7', 'nowhere', '8.00', '2024-03-01T11:30:00Z', 'completed'),
      ('x8', 'sA', '9.00', '2024-03-01T13:00', 'completed');
    INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) VALUES
      ('l6', 'x6', 'p1', '7', '1', '7.00'), ('l7', 'x7', 'p2', '1', '8', '8.00'), ('l8', 'x8', 'p3', '0.45', '20', '9.00');
    INSERT INTO sale_payments (id, sale_id, payment_method_id, amount, amount_tendered) VALUES
      ('y6', 'x6', 'pm_card', '7.00', ''), ('y7', 'x7', 'pm_card', '8.00', ''), ('y8', 'x8', 'pm_cash', '9.00', '');
    INSERT INTO returns (id, sale_id, shift_id, total, created_at) VALUES
      ('r6', 'x6', 'sG', '7.00', '2024-03-01T12:00:00Z');
    INSERT INTO return_lines (id, return_id, sale_line_id, product_id, quantity, price_per_unit, line_total) VALUES
      ('rl6', 'r6', 'l6', 'p1', '7', '1', '7.00');
    INSERT INTO return_payments (id, return_id, payment_method_id, amount) VALUES ('rp6', 'r6', 'pm_card', '7.00');
    PRAGMA foreign_keys = ON;
  )");
  // The filters aim at the added rows: the missing user is asked for as a cashier, and the bounds
  // 8 and 9.00 equal the totals of x7 and x8.
  reports::test::expect_same_answers(*dispatcher_, *state_->pool,
                                     {{"day", "2024-03-01", "2024-03-01"},
                                      {"year", "2024-01-01", "2024-12-31"},
                                      {"every date", "0000-01-01", "9999-12-31"}},
                                     {{"A", "gone"}, {"pm_card"}, "8", "9.00"});
  auto chart = call("get_revenue_chart", {{"from", "2024-03-01"}, {"to", "2024-03-01"}, {"groupBy", "day"}});
  ASSERT_TRUE(chart.ok) << chart.value.dump();
  // The day's 160.00 grows only by the 9.00 of x8, whose short time still yields a date. Neither
  // x6 with its return nor x7 adds to the revenue.
  EXPECT_EQ(chart.value.dump(), R"([{"period":"2024-03-01","revenue":"169.00"}])");
}

// B sold x4 for 140.50 and took back 100.50 of A's sale, so his net is 40.00. A return counts
// against the cashier of the shift that took it, not against the seller.
TEST_F(ReportsTest, CashierFilterCountsTheReturnsHeTookAndHasNoComparison) {
  auto a = call("get_revenue_report", {{"from", "2024-03-01"}, {"to", "2024-03-02"}, {"cashierId", "B"}});
  ASSERT_TRUE(a.ok) << a.value.dump();
  EXPECT_EQ(a.value["total"], "40.00");
  EXPECT_EQ(a.value["salesCount"], 1);
  EXPECT_EQ(a.value["returnsCount"], 1);
  // B has no sale or return on 28 and 29 February, so there is no earlier net to compare with. A's
  // sale of 50 in those days must not leak in through the filter.
  EXPECT_TRUE(a.value["comparison"].is_null());
  // Cash is 40.50 - 100.50 = -60.00, so a method can be negative and another can pass 100 percent:
  // 100.00 of 40.00 is 250.0. The keys stand in alphabetical order here because the answer was
  // parsed first.
  EXPECT_EQ(a.value["byPaymentMethod"].dump(),
            R"([{"amount":"100.00","paymentMethodName":"Карта","percent":"250.0"},)"
            R"({"amount":"-60.00","paymentMethodName":"Наличные","percent":"-150.0"}])");
  // Product p1 reaches B's report only through the return, so its quantity and revenue are
  // negative and it ranks last.
  EXPECT_EQ(a.value["products"][2]["totalQty"], "-1");
  EXPECT_EQ(a.value["products"][2]["totalRevenue"], "-100.50");
  // An empty cashier id is a value: it matches nobody.
  auto none = call("get_revenue_report", {{"from", "2024-03-01"}, {"to", "2024-03-02"}, {"cashierId", ""}});
  // The totals are "0" and not "0.00", because no amount with a scale was ever added.
  EXPECT_EQ(none.value["total"], "0");
  EXPECT_EQ(none.value["averageCheck"], "0");
  EXPECT_EQ(none.value["shifts"].size(), 0u);
}

TEST_F(ReportsTest, ChartByDayAndMonthOnUtcDays) {
  auto day = call("get_revenue_chart", {{"from", "2024-02-01"}, {"to", "2024-03-31"}, {"groupBy", "day"}});
  ASSERT_TRUE(day.ok) << day.value.dump();
  // The range covers two months, but only days with events get a point; the gaps are not filled
  // with zeros.
  EXPECT_EQ(day.value.dump(), R"([{"period":"2024-02-29","revenue":"50"},{"period":"2024-03-01","revenue":"160.00"},)"
                              R"({"period":"2024-03-02","revenue":"40.00"}])");
  auto month = call("get_revenue_chart", {{"from", "2024-02-01"}, {"to", "2024-03-31"}, {"groupBy", "month"}});
  // March joins both of its days, 160.00 + 40.00.
  EXPECT_EQ(month.value.dump(), R"([{"period":"2024-02","revenue":"50"},{"period":"2024-03","revenue":"200.00"}])");
  // The 23:30Z sale stays on its UTC day.
  auto second = call("get_revenue_chart", {{"from", "2024-03-02"}, {"to", "2024-03-02"}, {"groupBy", "day"}});
  // If the late sale slipped into the next day, this would read 89.50.
  EXPECT_EQ(second.value.dump(), R"([{"period":"2024-03-02","revenue":"40.00"}])");
}

// Every case must be refused before any amount is read, so the stored rows do not matter here.
TEST_F(ReportsTest, ValidationTexts) {
  // Some cases hold more than one wrong thing or a near miss. "date before grouping" has month 13
  // and the grouping "Day", and expects the date message, which fixes the order of the checks. A
  // leading blank is not trimmed from a grouping or an amount, and an empty amount is refused
  // instead of being taken as no bound.
  struct Case {
    const char* name;
    const char* command;
    json args;
    const char* message;
  } cases[] = {
      {"bad from",
       "get_revenue_report",
       {{"from", "10.05.2024"}, {"to", "2024-05-10"}},
       "Date must use YYYY-MM-DD format"},
      {"bad to",
       "get_products_report",
       {{"from", "2024-05-10"}, {"to", "2024-5-1x"}},
       "Date must use YYYY-MM-DD format"},
      {"to before from", "get_revenue_report", {{"from", "2024-05-10"}, {"to", "2024-05-09"}}, "to must be after from"},
      {"date before grouping",
       "get_revenue_chart",
       {{"from", "2024-13-01"}, {"to", "2024-05-09"}, {"groupBy", "Day"}},
       "Date must use YYYY-MM-DD format"},
      {"grouping",
       "get_revenue_chart",
       {{"from", "2024-05-01"}, {"to", "2024-05-09"}, {"groupBy", " day"}},
       "group_by must be 'day' or 'month'"},
      {"amount blank",
       "list_sales_history",
       {{"from", "2024-05-01"}, {"to", "2024-05-09"}, {"amountMin", " 5"}},
       "Invalid amount filter"},
      {"amount empty",
       "list_sales_history",
       {{"from", "2024-05-01"}, {"to", "2024-05-09"}, {"amountMax", ""}},
       "Invalid amount filter"},
      {"min above max",
       "list_sales_history",
       {{"from", "2024-05-01"}, {"to", "2024-05-09"}, {"amountMin", "100.01"}, {"amountMax", "100"}},
       "Minimum amount exceeds maximum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = call(c.command, c.args);
    EXPECT_EQ(a.error_type(), "Validation");
    EXPECT_EQ(a.error_message(), c.message);
  }
  // A JSON number fails while the arguments are read, before the report's own checks, so the
  // answer is a plain text naming the argument and the command.
  auto n = call("list_sales_history", {{"from", "2024-05-01"}, {"to", "2024-05-09"}, {"amountMin", 5}});
  EXPECT_EQ(n.error_text(),
            "invalid args `amountMin` for command `list_sales_history`: invalid type: integer `5`, expected a string");
}

TEST_F(ReportsTest, OverflowAndUndecodableStoredAmounts) {
  // The two big sales share a day and overflow only when added together: each amount alone can be
  // read. The unreadable one lies on another day, so each request below meets just one kind of
  // failure. The status is left to the column's default, which has to be one the reports count.
  sql("INSERT INTO sales (id, shift_id, total, created_at) VALUES "
      "('big1', 'sA', '79228162514264337593543950335', '2024-04-01T10:00:00Z'), "
      "('big2', 'sA', '1', '2024-04-01T11:00:00Z'), ('bad', 'sA', 'abc', '2024-04-05T10:00:00Z')");
  // Has to exist before the calls, as it collects what they log.
  log::Capture cap;
  auto over = call("get_revenue_chart", {{"from", "2024-04-01"}, {"to", "2024-04-01"}, {"groupBy", "day"}});
  // A sum out of range counts as a validation error, while an unreadable stored amount is a
  // database error.
  EXPECT_EQ(over.error_type(), "Validation");
  EXPECT_EQ(over.error_message(), "errors.amount_too_large");
  EXPECT_TRUE(cap.has("[FIX:reports] Decimal arithmetic exceeded supported range"));
  auto bad = call("get_revenue_report", {{"from", "2024-04-05"}, {"to", "2024-04-05"}});
  EXPECT_EQ(bad.error_type(), "Database");
  EXPECT_EQ(bad.error_message(), "Invalid stored decimal");
  // The unreadable amount is logged once for the request, not once for each breakdown that would
  // use it.
  EXPECT_EQ(cap.find("[FIX:reports] Invalid stored decimal").size(), 1u);
}

// x5 was inserted before x4 but after x1 and x2, so the expected ids follow the time of sale and
// not the order of insertion. Cancelled x3 is left out.
TEST_F(ReportsTest, SalesHistoryFiltersOrderAndAmountBoundsByValue) {
  auto all = call("list_sales_history", {{"from", "2024-03-01"}, {"to", "2024-03-02"}});
  ASSERT_TRUE(all.ok) << all.value.dump();
  std::vector<std::string> ids;
  for (auto& r : all.value) ids.push_back(r["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"x4", "x2", "x5", "x1"}));
  // x1 is marked as having a return although B took it a day later in another shift. The keys are
  // alphabetical because the answer was parsed.
  EXPECT_EQ(all.value[3].dump(),
            R"({"cashierId":"A","cashierName":"Алия","createdAt":"2024-03-01T09:00:00Z",)"
            R"("hasReturn":true,"id":"x1","shiftStatus":"closed","status":"completed","total":"100.50"})");
  // Both bounds equal a stored total written with another scale, 49.5 for x2 and 140.500 for x4,
  // and both rows are kept. Compared as text, "100.50" would sort below "49.5" and x1 would be
  // lost. Only x5 with 10.00 falls outside.
  auto bounded = call("list_sales_history",
                      {{"from", "2024-03-01"}, {"to", "2024-03-02"}, {"amountMin", "49.5"}, {"amountMax", "140.500"}});
  ASSERT_EQ(bounded.value.size(), 3u);
  EXPECT_EQ(bounded.value[0]["id"], "x4");
  EXPECT_EQ(bounded.value[2]["id"], "x1");
  auto card =
      call("list_sales_history", {{"from", "2024-03-01"}, {"to", "2024-03-02"}, {"paymentMethodId", "pm_card"}});
  // x2 was paid by card alone and x4 partly in cash. A split payment still matches, and the sale
  // is listed once.
  EXPECT_EQ(card.value.size(), 2u);
  auto cashier = call("list_sales_history", {{"from", "2024-03-01"}, {"to", "2024-03-02"}, {"cashierId", "B"}});
  // History lists sales by their own shift, so the return B took does not bring A's x1 into his
  // list.
  ASSERT_EQ(cashier.value.size(), 1u);
  EXPECT_EQ(cashier.value[0]["id"], "x4");
}

// A history row names the status of its sale's shift after the row's own fields, and that status is what
// decides a cancellation: a cashier's earlier shift stays closed while the same cashier works in a new one.
TEST_F(ReportsTest, HistoryRowsCarryTheStatusOfTheirShift) {
  // A now has two shifts at once in the data, sA closed and sA2 open, with x6 sold in the open
  // one. A status looked up by cashier instead of by shift would give x1 and x6 the same value.
  sql("INSERT INTO shifts (id, user_id, opened_at, status) VALUES ('sA2', 'A', '2024-03-02T07:00:00Z', 'open');"
      "INSERT INTO sales (id, shift_id, total, created_at) VALUES ('x6', 'sA2', '12', '2024-03-02T07:30:00Z')");
  // The raw text is needed because parsing would lose the order of the keys, and shiftStatus has
  // to come last.
  Reply raw = dispatcher_->call("list_sales_history", {{"from", "2024-03-01"}, {"to", "2024-03-02"}});
  ASSERT_TRUE(raw.ok) << raw.json;
  // Searches for one whole row inside the answer, so the rows around it may change without
  // breaking this check.
  EXPECT_NE(raw.json.find(R"({"id":"x1","createdAt":"2024-03-01T09:00:00Z","total":"100.50","cashierId":"A",)"
                          R"("cashierName":"Алия","hasReturn":true,"status":"completed","shiftStatus":"closed"})"),
            std::string::npos)
      << raw.json;
  // Collected from the answer itself, so that the loop below tests the cancellations against what
  // the history said.
  std::map<std::string, std::string> shift_of;
  for (const auto& row : json::parse(raw.json)) shift_of[row["id"]] = row["shiftStatus"];
  EXPECT_EQ(shift_of, (std::map<std::string, std::string>{
                          {"x1", "closed"}, {"x2", "closed"}, {"x4", "open"}, {"x5", "closed"}, {"x6", "open"}}));
  // What the owner's cancellation answers for each sale without a return follows that status alone.
  for (const char* id : {"x2", "x5", "x6", "x4"}) {
    SCOPED_TRACE(id);
    // x1 is left out of the ids because it has a return. Each cancellation concerns another sale,
    // so the order of the calls does not matter.
    auto a = call("cancel_sale", {{"saleId", id}, {"reason", "history"}});
    if (shift_of[id] == "open") {
      EXPECT_TRUE(a.ok) << a.value.dump();
    } else {
      // Sales in the closed shift are refused even though the same cashier has an open one.
      EXPECT_EQ(a.error_message(), "Смена закрыта или не найдена");
    }
  }
}

TEST_F(ReportsTest, HistoryAnswersThe500Newest) {
  std::string values;
  // Sale i is made i minutes after midnight, so h599 falls at 09:59 and the ids rise with the
  // time. Even numbers cost 500 and odd ones 5, which leaves 300 cheap sales spread evenly.
  for (int i = 0; i < 600; ++i)
    values += fmt::format("{}('h{:03}', 'sA', '{}', '2024-06-01T{:02}:{:02}:00Z')", i ? "," : "", i,
                          i % 2 ? "5" : "500", i / 60, i % 60);
  sql("INSERT INTO sales (id, shift_id, total, created_at) VALUES " + values);
  auto a = call("list_sales_history", {{"from", "2024-06-01"}, {"to", "2024-06-01"}});
  ASSERT_EQ(a.value.size(), 500u);
  EXPECT_EQ(a.value[0]["id"], "h599");
  // From h599 down to h100 there are exactly 500 rows, so the 100 oldest are cut.
  EXPECT_EQ(a.value[499]["id"], "h100");
  auto cheap = call("list_sales_history", {{"from", "2024-06-01"}, {"to", "2024-06-01"}, {"amountMax", "5.00"}});
  // The amount bound works before the limit. If the 500 newest were cut first, only 250 of them
  // would cost 5.
  EXPECT_EQ(cheap.value.size(), 300u);
}

TEST_F(ReportsTest, HistoryRefusesAnUnreadableTotalOnlyWhereItsWalkReaches) {
  std::string values;
  // The same 600 sales, one a minute, with 500 and 5 in turn; each case adds a single unreadable
  // one among them.
  for (int i = 0; i < 600; ++i)
    values += fmt::format("{}('h{:03}', 'sA', '{}', '2024-06-01T{:02}:{:02}:00Z')", i ? "," : "", i,
                          i % 2 ? "5" : "500", i / 60, i % 60);
  sql("INSERT INTO sales (id, shift_id, total, created_at) VALUES " + values);
  // 23:00 is later than every other sale, so the walk meets that row first. 00:00:30 lies between
  // h000 and h001, with 599 sales newer than it. Without a bound, or with a minimum of 0, 500 rows
  // are accepted before it is reached. With a maximum of 5 only the 300 odd sales match, the limit
  // is never filled, and the walk runs on into the unreadable total.
  struct Case {
    const char* name;
    const char* created_at;  // of the sale whose total is 'abc'
    json bounds;
    const char* outcome;  // rows answered, or the error message
  } cases[] = {
      {"the newest", "2024-06-01T23:00:00Z", json::object(), "Invalid stored decimal"},
      {"beyond the 500 newest", "2024-06-01T00:00:30Z", json::object(), "500"},
      {"beyond them, with a bound the walk goes past",
       "2024-06-01T00:00:30Z",
       {{"amountMax", "5"}},
       "Invalid stored decimal"},
      {"beyond them, with a bound met before", "2024-06-01T00:00:30Z", {{"amountMin", "0"}}, "500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the row of the case before, so that exactly one unreadable sale exists and its id
    // can be used again.
    sql(
        fmt::format("DELETE FROM sales WHERE id = 'junk'; INSERT INTO sales (id, shift_id, total, created_at) "
                    "VALUES ('junk', 'sA', 'abc', '{}')",
                    c.created_at));
    json args = {{"from", "2024-06-01"}, {"to", "2024-06-01"}};
    // Adds the bound of the case to the common period; an empty object changes nothing.
    args.update(c.bounds);
    auto a = call("list_sales_history", args);
    // Folds success and failure into one text, so the table needs a single column for the row
    // count or the message.
    EXPECT_EQ(a.ok ? std::to_string(a.value.size()) : a.error_message(), c.outcome);
  }
}

TEST_F(ReportsTest, ProductsReportCutsAt500WithTiesById) {
  std::string lines, products;
  // Two products more than the limit, so the cut has to drop exactly two.
  for (int i = 0; i < 502; ++i) {
    products += fmt::format("{}('q{:03}', 'P{}', 'u1')", i ? "," : "", i, i);
    // q000 and q001 tie (150 and 150.00); the rest rank by i.
    std::string total = i == 0 ? "150" : i == 1 ? "150.00" : std::to_string(i);
    // All lines hang on the one sale xq, which puts every product on the same day with a quantity
    // of 1 and its total as the price.
    lines += fmt::format("{}('ql{:03}', 'xq', 'q{:03}', '1', '{}', '{}')", i ? "," : "", i, i, total, total);
  }
  // Products and the sale go in before the lines that refer to them. The sale's own total is 0,
  // which does not affect this report, as it adds up lines.
  sql("INSERT INTO products (id, name, unit_id) VALUES " + products +
      "; INSERT INTO sales (id, shift_id, total, created_at) VALUES ('xq', 'sA', '0', '2024-07-01T10:00:00Z');"
      "INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) VALUES " +
      lines);
  log::Capture cap;
  auto a = call("get_products_report", {{"from", "2024-07-01"}, {"to", "2024-07-01"}});
  ASSERT_EQ(a.value.size(), 500u);
  // Places 0 to 350 run from q501 down to q151, one for each whole amount above 150.
  EXPECT_EQ(a.value[0]["productId"], "q501");
  // 150, 150.00 and 150 tie by value and keep id order; only the two lowest (q003, q002) are cut.
  EXPECT_EQ(a.value[350]["productId"], "q151");
  EXPECT_EQ(a.value[351]["productId"], "q000");
  EXPECT_EQ(a.value[352]["productId"], "q001");
  EXPECT_EQ(a.value[353]["productId"], "q150");
  // After the three tied products, q149 takes place 354 and the rest follow by one each, which
  // brings q004 to place 499.
  EXPECT_EQ(a.value[499]["productId"], "q004");
  auto ev = cap.find("[FIX:reports] Exact product totals calculated");
  ASSERT_EQ(ev.size(), 1u);
  // The log counts the products before the cut, while the answer holds 500.
  EXPECT_EQ(*ev[0].field("products"), "502");
}

TEST_F(ReportsTest, StockReportSumsJournalAndStatusBoundaries) {
  // Switching off the fixture's products leaves just the five new ones in the report. k5 has no
  // movement at all and must still be listed. The unreadable minimums of k4 and k5 are harmless at
  // first, because neither quantity is above zero.
  sql(R"(
    UPDATE products SET is_active = 0;
    INSERT INTO products (id, name, unit_id, avg_cost, min_stock) VALUES
      ('k1', 'Яблоко', 'u1', '100', '8.0'), ('k2', 'яблоко', 'u1', '150.5', '7.999'), ('k3', 'Banana', 'u1', '120.00', '0'),
      ('k4', 'Banana', 'u1', '2', 'junk'), ('k5', 'Пусто', 'u1', '3', 'junk');
    INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type) VALUES
      ('m1', 'k1', '10', '100', 'receipt'), ('m2', 'k1', '-2.5', '100', 'sale'), ('m3', 'k1', '0.5', '100', 'return'),
      ('m4', 'k2', '8', '1', 'receipt'), ('m5', 'k3', '3.5', '1', 'receipt'), ('m6', 'k4', '-1', '1', 'sale');
  )");
  auto a = call("get_stock_report");
  ASSERT_TRUE(a.ok) << a.value.dump();
  ASSERT_EQ(a.value.size(), 5u);
  // The rows stand in the order of the answer: by name, with the two Bananas in id order. k1 has
  // 10 - 2.5 + 0.5 = 8.0, equal to its minimum, and is low; k2 has 8 against 7.999 and is in
  // stock. The value is quantity times average cost, so k2 gives 8 × 150.5 = 1204.0 and ignores
  // the cost of 1 on its movement. Scales add up in the product: 3.5 × 120.00 is "420.000".
  struct Want {
    const char *id, *quantity, *value, *status;
  } want[] = {
      {"k3", "3.5", "420.000", "in_stock"}, {"k4", "-1", "-2", "out_of_stock"}, {"k5", "0", "0", "out_of_stock"},
      {"k1", "8.0", "800.0", "low_stock"},  {"k2", "8", "1204.0", "in_stock"},
  };
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(want[i].id);
    EXPECT_EQ(a.value[i]["productId"], want[i].id);
    EXPECT_EQ(a.value[i]["quantity"], want[i].quantity);
    EXPECT_EQ(a.value[i]["stockValue"], want[i].value);
    EXPECT_EQ(a.value[i]["status"], want[i].status);
  }
  // The average cost is answered as stored, not worked out from the movements.
  EXPECT_EQ(a.value[4]["avgCost"], "150.5");
  // A junk minimum stock fails the report only once the quantity is above zero.
  sql("INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type) "
      "VALUES ('m7', 'k5', '1', '1', 'receipt')");
  // One unit lifts k5 above zero, so its minimum now has to be read, and that single product fails
  // the whole report.
  EXPECT_EQ(call("get_stock_report").error_message(), "Invalid stored decimal");
}

}  // namespace
}  // namespace varno
