// Cashier permissions: the read with its defaults over whatever rows exist, the update command with both
// argument forms and its argument errors, and the service's own owner test on the stored role.
#include <gtest/gtest.h>

#include "core/log.h"
#include "modules/permissions/service.h"
#include "support/fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Checks cashier permissions from three sides: the service functions called directly, the commands
// through the dispatcher, and the rows of role_permissions read or written by SQL. SetUp adds an
// owner and a cashier but logs nobody in, so a test that needs a session calls login_as() itself.
// The table already holds the cashier's two rows at the start, which is why tests that depend on
// its contents clear it first. Updates are verified with stored(), because the read command fills
// in defaults and could hide a row that was not written.
class Permissions : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    owner_ = add_user("Owner", "owner", "x");
    cashier_ = add_user("Cashier", "cashier", "x");
  }
  // The callerId is the owner's whoever is logged in; the session is set separately.
  Answer update(const json& perms) {
    return call("update_cashier_permissions", {{"callerId", owner_}, {"permissions", perms}});
  }
  // Joins the cashier's rows into one text, such as "screen.inventory=0,screen.reports=1". The
  // inner query sorts them so that the text can be compared, and a duplicated row would show up as
  // an extra entry.
  std::string stored() {
    return scalar(
        "SELECT group_concat(permission || '=' || enabled, ',') FROM "
        "(SELECT * FROM role_permissions WHERE role = 'cashier' ORDER BY permission)");
  }
  std::string owner_, cashier_;
};

TEST_F(Permissions, ReadAppliesDefaultsOverTheRows) {
  struct Case {
    const char* name;
    const char* rows;  // SQL run on an empty role_permissions table
    // The expected result of the read, not input.
    bool inventory, reports;
  } cases[] = {
      {"no_rows", "", true, false},
      {"only_reports_on", "('cashier','screen.reports',1)", true, true},
      {"inventory_off", "('cashier','screen.inventory',0)", false, false},
      {"any_nonzero_is_on", "('cashier','screen.inventory',-1),('cashier','screen.reports',2)", true, true},
      {"other_role_case_and_keys_ignored",
       "('owner','screen.reports',1),('cashier','Screen.Reports',1),('cashier','screen.inventory ',0),"
       "('cashier','screen.other',0)",
       true, false},
  };
  // Each permission falls back by itself, inventory to on and reports to off, so a row for one
  // leaves the other at its default. Any value but zero means on, -1 included. Role and key must
  // match exactly: a different case or a trailing space makes the row count for nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql("DELETE FROM role_permissions;");
    // Skipped for the case without rows, as VALUES followed by nothing is not valid SQL.
    if (*c.rows) sql(std::string("INSERT INTO role_permissions (role, permission, enabled) VALUES ") + c.rows);
    auto p = permissions::service::get_cashier_permissions(*state_->pool);
    EXPECT_EQ(p.screen_inventory, c.inventory);
    EXPECT_EQ(p.screen_reports, c.reports);
  }
}

TEST_F(Permissions, GetAnswersAnyLoggedInUser) {
  EXPECT_EQ(call("get_cashier_permissions").error_message(), "errors.access_denied");
  login_as(cashier_);
  Reply r = dispatcher_->call("get_cashier_permissions");
  ASSERT_TRUE(r.ok) << r.json;
  // Compared as raw text, which also fixes the order of the fields and rules out extra ones.
  EXPECT_EQ(r.json, R"({"screen_inventory":true,"screen_reports":false})");
}

TEST_F(Permissions, UpdateInBothFormsThenRead) {
  login_as(owner_);
  // With the table empty the first update has to insert both rows, while the later ones meet rows
  // that exist.
  sql("DELETE FROM role_permissions;");
  // The unknown member "extra" is ignored, even with a value that is not a boolean.
  Answer a = update({{"screen_inventory", false}, {"screen_reports", true}, {"extra", 5}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_TRUE(a.value.is_null());
  EXPECT_EQ(stored(), "screen.inventory=0,screen.reports=1");
  EXPECT_EQ(call("get_cashier_permissions").value, json({{"screen_inventory", false}, {"screen_reports", true}}));

  // The array form gives the values by position. Inventory was just stored as 0, so seeing 1
  // proves that this call wrote.
  ASSERT_TRUE(update(json::array({true, true})).ok);
  EXPECT_EQ(stored(), "screen.inventory=1,screen.reports=1");
  // Repeating the same update must leave two rows, not four.
  ASSERT_TRUE(update(json::array({true, true})).ok);
  EXPECT_EQ(stored(), "screen.inventory=1,screen.reports=1");
}

TEST_F(Permissions, UpdateArgumentErrors) {
  login_as(owner_);
  const std::string frame = "invalid args `permissions` for command `update_cashier_permissions`: ";
  struct Case {
    const char* name;
    json perms;
    std::string reason;
  } cases[] = {
      {"missing_member", {{"screen_inventory", true}}, "missing field `screen_reports`"},
      {"numbers", {{"screen_inventory", 1}, {"screen_reports", 0}}, "invalid type: integer `1`, expected a boolean"},
      {"array_of_one", json::array({true}), "invalid length 1, expected struct CashierPermissions with 2 elements"},
      {"array_of_three", json::array({true, false, true}), "invalid length 3, expected fewer elements in array"},
      {"array_non_boolean", json::array({true, "no"}), "invalid type: string \"no\", expected a boolean"},
      {"null", nullptr, "invalid type: null, expected struct CashierPermissions"},
      {"string", "all", "invalid type: string \"all\", expected struct CashierPermissions"},
  };
  std::string before = stored();
  // Only the first problem is reported: with 1 and 0 given as numbers, the message names the 1.
  // Arrays that are too short and too long have different messages.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(update(c.perms).error_text(), frame + c.reason);
  }
  // The permissions are valid here, so the error can only be about the missing callerId.
  EXPECT_EQ(call("update_cashier_permissions", {{"permissions", json::array({true, true})}}).error_text(),
            "invalid args `callerId` for command `update_cashier_permissions`: command update_cashier_permissions "
            "missing required key callerId");
  EXPECT_EQ(stored(), before);
}

// The service asks the stored role itself, whatever the session says.
TEST_F(Permissions, ServiceOwnerTest) {
  log::Capture cap;
  try {
    // The values {false, true} are the opposite of the stored 1 and 0 in both places, so a write
    // made in spite of the refusal would show in the last check.
    permissions::service::update_cashier_permissions(*state_->pool, cashier_, {false, true});
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e, AppError::unauthorized("caller " + cashier_ + " has role cashier, expected owner"));
  }
  EXPECT_TRUE(cap.has("[permissions::service] require_owner DENIED"));
  try {
    // A caller who does not exist is answered with not found, not with the unauthorized error of a
    // known user in the wrong role.
    permissions::service::update_cashier_permissions(*state_->pool, "ghost", {false, true});
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e, AppError::not_found("user ghost"));
  }
  EXPECT_EQ(stored(), "screen.inventory=1,screen.reports=0");
}

}  // namespace
}  // namespace varno::test
