// The first-launch test and the demo data set through the real dispatcher.
#include <gtest/gtest.h>

#include "core/log.h"
#include "support/fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Logs in an owner before each test, so a call made without another login_as runs with the owner's
// rights. The tests fill or empty the catalog tables by SQL, then compare what the commands answer
// with what the tables hold.
class DemoTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    owner_ = add_user("Владелец", "owner");
    login_as(owner_);
  }
  json first_launch() {
    auto a = call("check_first_launch");
    EXPECT_TRUE(a.ok) << a.value.dump();
    return a.value;
  }
  std::string owner_;
};

TEST_F(DemoTest, SeedsAnEmptyCatalogInOrderAndEndsTheFirstLaunch) {
  sql("INSERT INTO suppliers (id, name) VALUES ('s', 'Поставщик')");  // suppliers play no part
  EXPECT_EQ(first_launch(), true);
  // A cashier may ask whether this is the first launch but may not seed; the zero count below
  // shows that the refusal added no category.
  login_as(add_user("Кассир", "cashier"));
  EXPECT_EQ(first_launch(), true);
  EXPECT_EQ(call("seed_demo_data").error_message(), "errors.access_denied");
  EXPECT_EQ(count("categories"), 0);
  login_as(owner_);

  // Compared as text, because a parsed json object sorts its keys and would hide their order.
  auto raw = dispatcher_->call("seed_demo_data");
  ASSERT_TRUE(raw.ok) << raw.json;
  EXPECT_EQ(raw.json, R"({"categories":5,"units":4,"payment_methods":3})");
  EXPECT_EQ(scalar("SELECT group_concat(name, '|') FROM (SELECT name FROM categories ORDER BY rowid)"),
            "Продукты питания|Напитки|Снеки|Хозтовары|Прочее");
  EXPECT_EQ(scalar("SELECT group_concat(name, '|') FROM (SELECT name FROM units ORDER BY rowid)"), "шт|кг|л|уп");
  // Each name is followed by is_cash and is_active: 11 is active cash, 01 is active but not cash.
  EXPECT_EQ(scalar("SELECT group_concat(name || is_cash || is_active, '|') FROM "
                   "(SELECT * FROM payment_methods ORDER BY rowid)"),
            "Наличные11|Kaspi QR01|Банковская карта01");
  EXPECT_EQ(count("SELECT COUNT(*) FROM units WHERE length(id) = 26"), 4);
  EXPECT_EQ(first_launch(), false);

  // A second call finds every table filled and inserts nothing.
  log::Capture cap;
  EXPECT_EQ(dispatcher_->call("seed_demo_data").json, R"({"categories":0,"units":0,"payment_methods":0})");
  EXPECT_TRUE(cap.has("[demo.seed_demo_data] start"));
  EXPECT_TRUE(cap.has("[demo.seed_demo_data] done"));
  EXPECT_EQ(count("categories") + count("units") + count("payment_methods"), 12);
}

TEST_F(DemoTest, FillsOnlyTheEmptyTables) {
  sql("INSERT INTO categories (id, name) VALUES ('c', 'Своя');"
      "INSERT INTO payment_methods (id, name, is_active) VALUES ('pm', 'Старая', 0);");
  // One filled table is enough to end the first launch, though units is still empty.
  EXPECT_EQ(first_launch(), false);
  auto a = call("seed_demo_data");
  ASSERT_TRUE(a.ok) << a.value.dump();
  EXPECT_EQ(a.value, json({{"categories", 0}, {"units", 4}, {"payment_methods", 0}}));
  EXPECT_EQ(count("categories"), 1);
  EXPECT_EQ(count("payment_methods"), 1);  // an inactive method still counts as a filled table
}

TEST_F(DemoTest, EachTableAloneEndsTheFirstLaunch) {
  // Each row is deleted before the next table's turn, so that one table alone decides the answer.
  for (const char* table : {"units", "categories", "payment_methods"}) {
    SCOPED_TRACE(table);
    sql(std::string("INSERT INTO ") + table + " (id, name) VALUES ('x', 'x')");
    EXPECT_EQ(first_launch(), false);
    sql(std::string("DELETE FROM ") + table);
  }
  EXPECT_EQ(first_launch(), true);
  login_as(std::nullopt);
  auto a = call("check_first_launch");
  // With nobody logged in even the question is refused. The message is the same as for the
  // cashier's seeding, so the type is checked too.
  EXPECT_EQ(a.error_type(), "Unauthorized");
  EXPECT_EQ(a.error_message(), "errors.access_denied");
}

}  // namespace
}  // namespace varno::test
