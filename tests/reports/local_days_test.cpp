// Report days in Almaty: sales just before and after the local midnight, on the first of a month, and across
// the zone's move from UTC+6 to UTC+5 at its midnight of 2024-03-01, in every command that takes a period.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/fixture.h"

namespace varno {
namespace {

using nlohmann::json;

// One sale of one line and one cash payment; the totals are powers of two, so a sum names its sales.
struct Sale {
  // created_at is UTC. The id also forms the keys of the sale's line and payment: "d16" gives
  // "ld16" and "yd16".
  const char *id, *created_at, *total;
};
// Pairs sit on either side of a boundary: d16late and d17night are one second apart but belong to
// different local days. A total of 1792 can only be 256 + 512 + 1024, that is f29, f29late and
// f29again.
constexpr Sale kSales[] = {
    {"d16", "2026-12-16T10:00:00Z", "1"},          // 16.12 15:00
    {"d16late", "2026-12-16T18:59:59Z", "2"},      // 16.12 23:59:59
    {"d17night", "2026-12-16T19:00:00Z", "4"},     // 17.12 00:00:00
    {"d17", "2026-12-16T22:05:00Z", "8"},          // 17.12 03:05
    {"d17day", "2026-12-17T10:00:00Z", "16"},      // 17.12 15:00
    {"n30", "2026-11-30T18:30:00Z", "32"},         // 30.11 23:30
    {"m01", "2026-11-30T19:30:00Z", "64"},         // 01.12 00:30
    {"f28", "2024-02-28T17:59:59Z", "128"},        // 28.02 23:59:59 at +6
    {"f29", "2024-02-28T18:00:00Z", "256"},        // 29.02 00:00 at +6
    {"f29late", "2024-02-29T17:30:00Z", "512"},    // 29.02 23:30 at +6
    {"f29again", "2024-02-29T18:30:00Z", "1024"},  // 29.02 23:30 again, at +5
    {"m1", "2024-02-29T19:00:00Z", "2048"},        // 01.03 00:00 at +5
};

class AlmatyReportDays : public test::DbFixture {
 protected:
  // A member, so it is constructed before SetUp runs and destroyed after TearDown.
  test::ScopedZone zone_{"Asia/Almaty"};
  void SetUp() override {
    DbFixture::SetUp();
    // One shift, opened in January 2024, carries the sales of both years, so the tests can only
    // pass if a sale's day comes from its own time and not from its shift.
    sql(R"(
      INSERT INTO users (id, name, role, pin_hash) VALUES ('O', 'Владелец', 'owner', '');
      INSERT INTO payment_methods (id, name, is_cash) VALUES ('pm_cash', 'Наличные', 1);
      INSERT INTO units (id, name) VALUES ('u1', 'кг');
      INSERT INTO products (id, name, unit_id) VALUES ('p1', 'Сыр', 'u1');
      INSERT INTO shifts (id, user_id, opened_at, status) VALUES ('s1', 'O', '2024-01-01T03:00:00Z', 'open');
    )");
    // The line total is the sale's total and not quantity times price: 0.125 at 16 still has 16.
    // That keeps the sums by product equal to those by payment.
    for (const auto& s : kSales)
      sql(
          fmt::format("INSERT INTO sales (id, shift_id, total, created_at) VALUES ('{0}', 's1', '{2}', '{1}');"
                      "INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) "
                      "VALUES ('l{0}', '{0}', 'p1', '0.125', '{2}', '{2}');"
                      "INSERT INTO sale_payments (id, sale_id, payment_method_id, amount, amount_tendered) "
                      "VALUES ('y{0}', '{0}', 'pm_cash', '{2}', '');",
                      s.id, s.created_at, s.total));
    // The morning sale of the 16th returned at 00:30 on the 17th.
    sql(R"(
      INSERT INTO returns (id, sale_id, shift_id, total, created_at) VALUES ('r1', 'd16', 's1', '1', '2026-12-16T19:30:00Z');
      INSERT INTO return_lines (id, return_id, sale_line_id, product_id, quantity, price_per_unit, line_total)
        VALUES ('rl1', 'r1', 'ld16', 'p1', '0.125', '1', '1');
      INSERT INTO return_payments (id, return_id, payment_method_id, amount) VALUES ('rp1', 'r1', 'pm_cash', '1');
    )");
    // Logs in as the owner inserted above, so it has to follow the inserts.
    login_as("O");
  }

  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value. After a failure the test goes on with the error's value.
  json answer(const char* command, json args) {
    auto a = call(command, args);
    EXPECT_TRUE(a.ok) << a.value.dump();
    return a.value;
  }
  // Joins the points as "period=revenue" in answer order, so one string comparison covers buckets,
  // sums and order.
  std::string chart(const char* from, const char* to, const char* group_by) {
    std::string out;
    for (const auto& p : answer("get_revenue_chart", {{"from", from}, {"to", to}, {"groupBy", group_by}}))
      out += fmt::format("{}{}={}", out.empty() ? "" : " ", p["period"].get<std::string>(),
                         p["revenue"].get<std::string>());
    return out;
  }
  // The ids in answer order, so a missing, extra or misplaced sale changes the string.
  std::string history(const char* from, const char* to) {
    std::string out;
    for (const auto& r : answer("list_sales_history", {{"from", from}, {"to", to}}))
      out += (out.empty() ? "" : " ") + r["id"].get<std::string>();
    return out;
  }
};

TEST_F(AlmatyReportDays, TheRevenueReportCountsTheLocalDayAndComparesWithTheLocalDayBefore) {
  // The return of d16 counts on the 17th, its own local day: the 16th keeps 1 + 2 = 3, while the
  // 17th has 28 - 1 = 27 and still three sales. The 29th of February runs from 18:00 UTC on the
  // 28th to 19:00 UTC on the 29th and holds 256 + 512 + 1024 = 1792.
  struct Case {
    const char *name, *from, *to;
    const char *total, *returns;
    std::int64_t sales;
    const char* previous;  // previousTotal, or "" when there is no comparison
  } cases[] = {
      // 4 + 8 + 16, less the return of 1 at 00:30; the day before holds 1 + 2.
      {"the night's sales are today's", "2026-12-17", "2026-12-17", "27", "1", 3, "3"},
      {"the evening before is yesterday's", "2026-12-16", "2026-12-16", "3", "0", 2, ""},
      {"the first of the month from its midnight", "2026-12-01", "2026-12-01", "64", "0", 1, "32"},
      {"the 29th of February had 25 hours", "2024-02-29", "2024-02-29", "1792", "0", 3, "128"},
      {"the first day at +5", "2024-03-01", "2024-03-01", "2048", "0", 1, "1792"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = answer("get_revenue_report", {{"from", c.from}, {"to", c.to}});
    EXPECT_EQ(r["total"], c.total);
    EXPECT_EQ(r["returnsTotal"], c.returns);
    EXPECT_EQ(r["salesCount"], c.sales);
    // Tests the first character: an empty text means that the comparison must be null, as for
    // 16.12, whose day before has no sales.
    if (*c.previous)
      EXPECT_EQ(r["comparison"]["previousTotal"], c.previous);
    else
      EXPECT_TRUE(r["comparison"].is_null()) << r["comparison"];
    // The payments and the products of the report are those of the same sales.
    ASSERT_EQ(r["byPaymentMethod"].size(), 1u);
    // With a single payment method and a single product, each must carry the whole total, already
    // less the return.
    EXPECT_EQ(r["byPaymentMethod"][0]["amount"], c.total);
    ASSERT_EQ(r["products"].size(), 1u);
    EXPECT_EQ(r["products"][0]["totalRevenue"], c.total);
  }
}

TEST_F(AlmatyReportDays, ChartBucketsAreLocalDaysAndMonths) {
  // December is 64 + 3 + 27 = 94 and February 128 + 1792 = 1920. Sale m01 falls in November by
  // UTC; grouped that way November would show 96 instead of 32. Days without events get no point,
  // so 2026-12-01 is followed directly by 2026-12-16.
  struct Case {
    const char *name, *from, *to, *group_by, *points;
  } cases[] = {
      {"days around midnight and the first", "2026-11-30", "2026-12-17", "day",
       "2026-11-30=32 2026-12-01=64 2026-12-16=3 2026-12-17=27"},
      {"months around the first", "2026-11-01", "2026-12-31", "month", "2026-11=32 2026-12=94"},
      {"days across the change of offset", "2024-02-28", "2024-03-01", "day",
       "2024-02-28=128 2024-02-29=1792 2024-03-01=2048"},
      {"months across it", "2024-02-01", "2024-03-31", "month", "2024-02=1920 2024-03=2048"},
      {"one night alone", "2026-12-17", "2026-12-17", "day", "2026-12-17=27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chart(c.from, c.to, c.group_by), c.points);
  }
}

TEST_F(AlmatyReportDays, ProductsAndHistoryTakeTheSameDays) {
  auto products = answer("get_products_report", {{"from", "2026-12-17"}, {"to", "2026-12-17"}});
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(products[0]["totalQty"], "0.250");  // three lines of 0.125, one returned
  // 4 + 8 + 16 less the returned 1, although the returned line was sold on the 16th.
  EXPECT_EQ(products[0]["totalRevenue"], "27");
  // History lists sales and not returns, so d16 stays under the 16th. Both f29late and f29again
  // read 23:30 on the local clock; their UTC times, an hour apart, put f29again first. Sale m1, at
  // the next midnight, is left out.
  struct Case {
    const char *name, *from, *to, *ids;
  } cases[] = {
      {"the 16th ends at its local midnight", "2026-12-16", "2026-12-16", "d16late d16"},
      {"the 17th begins there, newest first", "2026-12-17", "2026-12-17", "d17day d17 d17night"},
      {"the last of November and the first of December", "2026-11-30", "2026-12-01", "m01 n30"},
      {"the 25-hour day", "2024-02-29", "2024-02-29", "f29again f29late f29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(history(c.from, c.to), c.ids);
  }
}

}  // namespace
}  // namespace varno
