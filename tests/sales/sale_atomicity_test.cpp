// A sale is written whole or not at all: faults injected into its inserts, and a COMMIT refused by a
// busy database, leave no row of it and no connection inside a transaction.
#include <gtest/gtest.h>

#include "core/log.h"
#include "support/rollback_journal.h"
#include "support/shop_fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

class SaleAtomicityTest : public ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    shift_ = open_shift_as(cashier_);
    milk_ = add_product("Молоко", "100", "10");
    bread_ = add_product("Хлеб", "50", "10");
  }

  Answer sell_two_lines_two_payments() {
    return sell(shift_, json::array({line(milk_, "1", "100"), line(bread_, "2", "50")}),
                json::array({pay(cash_, "150", "200"), pay(card_, "50")}));
  }

  // Every pooled connection is outside any transaction.
  void expect_no_open_transaction() {
    std::vector<db::PooledConnection> all;
    for (std::size_t i = state_->pool->idle_connections(); i > 0; --i) all.push_back(state_->pool->acquire());
    for (auto& c : all) EXPECT_FALSE(c->in_transaction());
  }

  std::string shift_, milk_, bread_;
};

TEST_F(SaleAtomicityTest, InjectedInsertFaultLeavesNothing) {
  struct Case {
    const char* name;
    std::string trigger;
    std::string rollback_line;
  };
  const Case cases[] = {
      {"last payment insert",
       "CREATE TRIGGER fault BEFORE INSERT ON sale_payments WHEN NEW.payment_method_id = '" + card_ +
           "' BEGIN SELECT RAISE(ABORT, 'injected fault'); END;",
       "[sales::service] rollback: insert_sale_payment failed: Database error: "},
      {"second line insert",
       "CREATE TRIGGER fault BEFORE INSERT ON sale_lines WHEN NEW.product_id = '" + bread_ +
           "' BEGIN SELECT RAISE(ABORT, 'injected fault'); END;",
       "[sales::service] rollback: insert_sale_line failed: Database error: "},
      {"second movement insert",
       "CREATE TRIGGER fault BEFORE INSERT ON stock_movements WHEN NEW.product_id = '" + bread_ +
           "' BEGIN SELECT RAISE(ABORT, 'injected fault'); END;",
       "[sales::service] rollback: insert_sale_movement failed: Database error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql(c.trigger);
    log::Capture cap;

    auto a = sell_two_lines_two_payments();

    EXPECT_EQ(a.error_type(), "Database");
    EXPECT_NE(a.error_message().find("injected fault"), std::string::npos) << a.error_message();
    EXPECT_TRUE(cap.has(c.rollback_line, true));
    EXPECT_EQ(document_rows(), 0);
    EXPECT_EQ(stock_of(milk_), "10");
    expect_no_open_transaction();
    sql("DROP TRIGGER fault");
  }
  auto a = sell_two_lines_two_payments();
  ASSERT_TRUE(a.ok) << a.value.dump();
  EXPECT_EQ(count("sale_payments"), 2);
}

TEST_F(SaleAtomicityTest, CommitRefusedByABusyDatabaseLeavesNothing) {
  use_rollback_journal(*state_->pool);
  // Short busy waits on the pool's connections, so the refused COMMIT comes quickly.
  {
    std::vector<db::PooledConnection> all;
    for (std::size_t i = state_->pool->idle_connections(); i > 0; --i) all.push_back(state_->pool->acquire());
    for (auto& c : all) c->exec_script("PRAGMA busy_timeout = 50");
  }
  // A reader holding a SHARED lock keeps the writer from the exclusive lock that COMMIT needs.
  auto reader = db::Connection::open(db_path_, false);
  reader->exec_script("BEGIN; SELECT COUNT(*) FROM sales;");
  log::Capture cap;

  auto a = sell_two_lines_two_payments();

  reader->exec_script("COMMIT");
  EXPECT_EQ(a.error_type(), "Database");
  EXPECT_NE(a.error_message().find("(code: 5)"), std::string::npos) << a.error_message();
  EXPECT_TRUE(cap.has("[sales::service] transaction commit failed: ", true));
  expect_no_open_transaction();
  EXPECT_EQ(document_rows(), 0);
  EXPECT_EQ(stock_of(bread_), "10");
  auto again = sell_two_lines_two_payments();
  EXPECT_TRUE(again.ok) << again.value.dump();
}

}  // namespace
}  // namespace varno::test
