// The totals kept in memory beside an append-only table: rows of a rolled-back transaction never count,
// rows of another connection count at the next catch-up, a transaction sees its own rows without changing
// the totals, and a caller that may go without them never waits for a build under way on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "db/pool.h"
#include "db/row_tally.h"
#include "support/fixture.h"

namespace varno {
namespace {

using test::TempDir;
using Tally = db::RowTally<std::int64_t>;

// While set, reading a row waits until it is cleared: holds a build under way.
std::atomic<bool> g_hold{false};
std::atomic<bool> g_held{false};

std::int64_t amount(const db::Statement& row) {
  while (g_hold) {
    g_held = true;
    std::this_thread::yield();
  }
  return row.int64(2);
}
std::int64_t add(const std::int64_t& a, const std::int64_t& b) { return a + b; }

const Tally::Source kSource{"SELECT rowid, k, n FROM t WHERE rowid > ?", "SELECT rowid, k, n FROM t", amount, add};

class RowTallyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = db::Pool::open((dir_ / "t.db").string());
    // As the program keeps its file, so that a writer goes on beside a reader.
    pool_->acquire()->exec_script(
        "PRAGMA journal_mode = WAL; CREATE TABLE t (id TEXT PRIMARY KEY, k TEXT NOT NULL, n INTEGER NOT NULL)");
  }
  void TearDown() override {
    g_hold = false;  // a failed check must not leave a build waiting forever
    pool_->close_and_wait();
  }
  void add_row(const std::string& k, int n) {
    pool_->acquire()->execute("INSERT INTO t (id, k, n) VALUES (?, ?, ?)", k + std::to_string(++rows_), k, n);
  }

  TempDir dir_;
  std::shared_ptr<db::Pool> pool_;
  int rows_ = 0;
};

TEST_F(RowTallyTest, FollowsCommittedRowsOnlyAndSeesATransactionsOwn) {
  Tally tally(kSource);
  add_row("a", 2);
  add_row("b", 5);
  auto conn = pool_->acquire();
  EXPECT_EQ(tally.current_in_transaction(*conn, "a"), std::nullopt) << "not built yet";
  tally.catch_up(*conn);
  EXPECT_EQ(tally.total("a"), 2);
  EXPECT_EQ(tally.total("none"), 0);

  {
    // A row of a transaction that is rolled back: seen inside it, never counted.
    db::Transaction tx(conn, db::Transaction::Mode::Immediate);
    conn->execute("INSERT INTO t (id, k, n) VALUES ('x', 'a', 100)");
    EXPECT_EQ(tally.current_in_transaction(*conn, "a"), 102);
    tally.catch_up(*conn);  // inside a transaction that has written: nothing
    EXPECT_EQ(tally.total("a"), 2);
  }
  add_row("a", 3);  // on another connection of the pool
  add_row("c", 1);
  EXPECT_EQ(tally.current_in_transaction(*conn, "a"), 5);
  EXPECT_EQ(tally.total("a"), 2);
  tally.catch_up(*conn);
  EXPECT_EQ(tally.total("a"), 5);
  EXPECT_EQ(tally.total("b"), 5);
  EXPECT_EQ(tally.total("c"), 1);
}

TEST_F(RowTallyTest, ACallerThatMayGoWithoutNeverWaitsForABuildUnderWay) {
  Tally tally(kSource);
  for (int i = 0; i < 3; ++i) add_row("a", 1);
  g_hold = true;
  auto build = std::async(std::launch::async, [&] {
    auto conn = pool_->acquire();
    tally.catch_up(*conn);
  });
  struct Release {  // before the build is waited for, should a check throw
    ~Release() { g_hold = false; }
  } release;
  while (!g_held) std::this_thread::yield();

  auto conn = pool_->acquire();
  EXPECT_FALSE(tally.catch_up_unless_building(*conn));
  EXPECT_EQ(tally.current_in_transaction(*conn, "a"), std::nullopt) << "the caller sums the rows itself";
  // A caller that needs the totals waits for the build and then reads what was written meanwhile too.
  add_row("a", 10);
  auto waiter = std::async(std::launch::async, [&] {
    auto c = pool_->acquire();
    tally.catch_up(*c);
    return tally.total("a");
  });
  g_hold = false;
  build.get();
  EXPECT_EQ(waiter.get(), 13);
  EXPECT_TRUE(tally.catch_up_unless_building(*conn));
  EXPECT_EQ(tally.current_in_transaction(*conn, "a"), 13);
}

}  // namespace
}  // namespace varno
