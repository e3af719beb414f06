// The rewritten reports beside the row-by-row fold on a generated shop: a few thousand sales over several
// months with returns and cancellations, every period kind and every filter.
#include <sstream>

#include <gtest/gtest.h>

#include "core/log.h"
#include "reports/equality.h"
#include "run.h"
#include "support/fixture.h"

namespace varno {
namespace {

class GeneratedShopReports : public test::DbFixture {
 protected:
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
};

TEST_F(GeneratedShopReports, EveryReportAnswersAsTheRowByRowFoldDid) {
  log::set_filter("off");
  std::string busiest = scalar("SELECT date(created_at) AS d FROM sales GROUP BY d ORDER BY COUNT(*) DESC, d LIMIT 1");
  std::string first = scalar("SELECT date(MIN(created_at)) FROM sales");
  std::string last = scalar("SELECT date(MAX(created_at)) FROM sales");
  ASSERT_GT(count("SELECT COUNT(*) FROM returns"), 100);
  ASSERT_GT(count("SELECT COUNT(*) FROM sales WHERE status = 'cancelled'"), 50);
  reports::test::Filters filters;
  for (const auto& id : {scalar("SELECT user_id FROM shifts ORDER BY id LIMIT 1"),
                         scalar("SELECT user_id FROM shifts ORDER BY id DESC LIMIT 1")})
    filters.cashiers.push_back(id);
  filters.methods.push_back(scalar("SELECT payment_method_id FROM sale_payments ORDER BY id LIMIT 1"));
  // Bounds equal to stored totals, written with other places, so that equality by value counts.
  filters.amount_low = scalar(
      "SELECT CASE WHEN instr(total, '.') THEN total || '0' ELSE total || '.0' END FROM sales "
      "ORDER BY total + 0 LIMIT 1 OFFSET 1000");
  filters.amount_high = scalar("SELECT total FROM sales ORDER BY total + 0 LIMIT 1 OFFSET 2500");
  // Periods shorter and longer than half a year, so that both ways of reading a period's lines and payments answer.
  reports::test::expect_same_answers(*dispatcher_, *state_->pool,
                                     {{"day", busiest, busiest},
                                      {"month", "2024-01-01", "2024-01-31"},
                                      {"year", "2024-01-01", "2024-12-31"},
                                      {"whole range", first, last},
                                      {"two years around it", "2023-01-01", "2024-12-31"}},
                                     filters);
}

}  // namespace
}  // namespace varno
