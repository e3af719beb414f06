// The rewritten reports beside the row-by-row fold on a generated shop: a few thousand sales over several
// months with returns and cancellations, every period kind and every filter.
#include <sstream>

#include <gtest/gtest.h>

#include "core/log.h"
#include "reports/equality.h"
#include "reports/reference.h"
#include "run.h"
#include "support/fixture.h"

namespace varno {
namespace {

// The periods and filters of a comparison on this shop, with its days read in the zone set.
struct Comparison {
  std::vector<reports::test::Period> periods;
  reports::test::Filters filters;
};

class GeneratedShopReports : public test::DbFixture {
 protected:
  // UTC unless a test sets another zone: under UTC a report day is the UTC date the reports always had.
  test::ScopedZone zone_{"UTC"};
  void SetUp() override {
    DbFixture::SetUp();
    std::ostringstream out, err;
    ASSERT_EQ(samplefill::run_and_report(
                  {"--db", db_path_, "--sales", "3000", "--products", "40", "--cashiers", "3", "--from", "2023-11-20",
                   "--to", "2024-04-10", "--return-percent", "12", "--cancel-percent", "6", "--seed", "7"},
                  "samplefill", out, err),
              0)
        << err.str();
    login_as(scalar("SELECT id FROM users WHERE role = 'owner'"));
  }
  // Its days read in the zone set.
  Comparison comparison();
};

Comparison GeneratedShopReports::comparison() {
  std::string busiest =
      scalar("SELECT date(created_at, 'localtime') AS d FROM sales GROUP BY d ORDER BY COUNT(*) DESC, d LIMIT 1");
  std::string first = scalar("SELECT date(MIN(created_at), 'localtime') FROM sales");
  std::string last = scalar("SELECT date(MAX(created_at), 'localtime') FROM sales");
  EXPECT_GT(count("SELECT COUNT(*) FROM returns"), 100);
  EXPECT_GT(count("SELECT COUNT(*) FROM sales WHERE status = 'cancelled'"), 50);
  Comparison c;
  for (const auto& id : {scalar("SELECT user_id FROM shifts ORDER BY id LIMIT 1"),
                         scalar("SELECT user_id FROM shifts ORDER BY id DESC LIMIT 1")})
    c.filters.cashiers.push_back(id);
  c.filters.methods.push_back(scalar("SELECT payment_method_id FROM sale_payments ORDER BY id LIMIT 1"));
  // Bounds equal to stored totals, written with other places, so that equality by value counts.
  c.filters.amount_low = scalar(
      "SELECT CASE WHEN instr(total, '.') THEN total || '0' ELSE total || '.0' END FROM sales "
      "ORDER BY total + 0 LIMIT 1 OFFSET 1000");
  c.filters.amount_high = scalar("SELECT total FROM sales ORDER BY total + 0 LIMIT 1 OFFSET 2500");
  // Periods shorter and longer than half a year, so that both ways of reading a period's lines and payments
  // answer; the days and the months around the change of Almaty's offset on 2024-03-01.
  c.periods = {{"day", busiest, busiest},
               {"month", "2024-01-01", "2024-01-31"},
               {"the day before a change of offset", "2024-02-29", "2024-02-29"},
               {"the day after it", "2024-03-01", "2024-03-01"},
               {"the months around it", "2024-02-01", "2024-03-31"},
               {"year", "2024-01-01", "2024-12-31"},
               {"whole range", first, last},
               {"two years around it", "2023-01-01", "2024-12-31"}};
  return c;
}

TEST_F(GeneratedShopReports, EveryReportAnswersAsTheRowByRowFoldDid) {
  log::set_filter("off");
  auto c = comparison();
  reports::test::expect_same_answers(*dispatcher_, *state_->pool, c.periods, c.filters);
}

// East of UTC every report day begins at the local midnight: the fold reads the local dates of the stored
// times as SQLite's 'localtime' gives them, over the system's tzdata, which knows Almaty's move to UTC+5.
TEST_F(GeneratedShopReports, InAlmatyEveryReportAnswersAsTheFoldOverLocalDates) {
  log::set_filter("off");
  test::ScopedZone almaty("Asia/Almaty");
  ASSERT_GT(count("SELECT COUNT(*) FROM sales WHERE date(created_at, 'localtime') <> date(created_at)"), 300);
  auto c = comparison();
  reports::reference::use_local_days(true);
  reports::test::expect_same_answers(*dispatcher_, *state_->pool, c.periods, c.filters);
  reports::reference::use_local_days(false);
}

}  // namespace
}  // namespace varno
