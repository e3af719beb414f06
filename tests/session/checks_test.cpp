// The eight session checks called directly, as one table: who is logged in, the screen switches, and the
// shift or sale named, against the check's answer and its single WARN per refusal.
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "core/log.h"
#include "modules/users/session/checks.h"
#include "support/fixture.h"

namespace varno::test {
namespace {

namespace s = users::session;

enum class Expect { Ok, Denied, NotFound };

struct CheckCase {
  const char* name;
  const char* check;
  const char* who;   // key of the people map: "nobody", "owner", "owner2", "cashier", "cashier2", "deleted"
  const char* arg;   // user, shift or sale key, or a literal id
  int inventory;     // -1: leave the seeded rows; 0/1: store that switch
  int reports;
  Expect expect;
};

class SessionChecks : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    ids_["owner"] = add_user("Owner", "owner", "x");
    ids_["owner2"] = add_user("Owner Two", "owner", "x");
    ids_["cashier"] = add_user("Cashier", "cashier", "x");
    ids_["cashier2"] = add_user("Cashier Two", "cashier", "x");
    ids_["deleted"] = "01DELETEDUSER0000000000000";
    ids_["shift_c"] = "01SHIFTCASHIER000000000000";
    ids_["sale_c"] = "01SALECASHIER0000000000000";
    ids_["sale_o"] = "01SALEOWNER000000000000000";
    sql("INSERT INTO shifts (id, user_id, status) VALUES ('01SHIFTCASHIER000000000000', '" + ids_["cashier"] +
        "', 'open'), ('01SHIFTOWNER00000000000000', '" + ids_["owner"] + "', 'open');"
        "INSERT INTO sales (id, shift_id, total) VALUES ('01SALECASHIER0000000000000', "
        "'01SHIFTCASHIER000000000000', '100'), ('01SALEOWNER000000000000000', '01SHIFTOWNER00000000000000', '5');");
  }
  std::string id(const std::string& key) const {
    auto it = ids_.find(key);
    return it == ids_.end() ? key : it->second;
  }
  std::map<std::string, std::string> ids_;
};

const std::map<std::string, std::function<void(const users::SessionState&, db::Pool&, const std::string&)>>
    kChecks = {
        {"session_user", [](auto& s, auto& p, auto&) { s::require_session_user(s, p); }},
        {"session_owner", [](auto& s, auto& p, auto&) { s::require_session_owner(s, p); }},
        {"owner_caller", [](auto& s, auto& p, auto& a) { s::require_owner_caller(s, p, a); }},
        {"inventory", [](auto& s, auto& p, auto&) { s::require_inventory_access(s, p); }},
        {"reports", [](auto& s, auto& p, auto&) { s::require_reports_access(s, p); }},
        {"same_user", [](auto& s, auto& p, auto& a) { s::require_same_user(s, p, a); }},
        {"shift_owner", [](auto& s, auto& p, auto& a) { s::require_shift_owner(s, p, a); }},
        {"sale_access", [](auto& s, auto& p, auto& a) { s::require_sale_access(s, p, a); }},
};

constexpr Expect OK = Expect::Ok, NO = Expect::Denied, NF = Expect::NotFound;

const CheckCase kCases[] = {
    // nobody logged in: every check refuses, except an unknown shift, which is looked up first
    {"nobody_user", "session_user", "nobody", "", -1, -1, NO},
    {"nobody_owner", "session_owner", "nobody", "", -1, -1, NO},
    {"nobody_caller", "owner_caller", "nobody", "owner", -1, -1, NO},
    {"nobody_inventory", "inventory", "nobody", "", -1, -1, NO},
    {"nobody_reports", "reports", "nobody", "", -1, -1, NO},
    {"nobody_same", "same_user", "nobody", "owner", -1, -1, NO},
    {"nobody_shift", "shift_owner", "nobody", "shift_c", -1, -1, NO},
    {"nobody_unknown_shift", "shift_owner", "nobody", "no-such-shift", -1, -1, NF},
    {"nobody_sale", "sale_access", "nobody", "sale_c", -1, -1, NO},
    {"nobody_unknown_sale", "sale_access", "nobody", "no-such-sale", -1, -1, NO},
    // a session whose user row is gone
    {"deleted_user", "session_user", "deleted", "", -1, -1, NO},
    {"deleted_inventory", "inventory", "deleted", "", -1, -1, NO},
    {"deleted_same", "same_user", "deleted", "deleted", -1, -1, NO},
    // owner
    {"owner_user", "session_user", "owner", "", -1, -1, OK},
    {"owner_owner", "session_owner", "owner", "", -1, -1, OK},
    {"owner_caller_self", "owner_caller", "owner", "owner", -1, -1, OK},
    {"owner_caller_other_owner", "owner_caller", "owner", "owner2", -1, -1, NO},
    {"owner_inventory_off", "inventory", "owner", "", 0, 0, OK},
    {"owner_reports_off", "reports", "owner", "", 0, 0, OK},
    {"owner_same_self", "same_user", "owner", "owner", -1, -1, OK},
    {"owner_same_other", "same_user", "owner", "cashier", -1, -1, NO},
    {"owner_others_shift", "shift_owner", "owner", "shift_c", -1, -1, NO},
    {"owner_sale_any", "sale_access", "owner", "sale_c", 0, 0, OK},
    {"owner_unknown_sale", "sale_access", "owner", "no-such-sale", -1, -1, NF},
    // cashier, seeded switches: inventory on, reports off
    {"cashier_user", "session_user", "cashier", "", -1, -1, OK},
    {"cashier_owner", "session_owner", "cashier", "", -1, -1, NO},
    {"cashier_caller_self", "owner_caller", "cashier", "cashier", -1, -1, NO},
    {"cashier_inventory_default", "inventory", "cashier", "", -1, -1, OK},
    {"cashier_reports_default", "reports", "cashier", "", -1, -1, NO},
    {"cashier_inventory_off", "inventory", "cashier", "", 0, 1, NO},
    {"cashier_reports_on", "reports", "cashier", "", 0, 1, OK},
    {"cashier_same_self", "same_user", "cashier", "cashier", -1, -1, OK},
    {"cashier_own_shift", "shift_owner", "cashier", "shift_c", -1, -1, OK},
    {"cashier_unknown_shift", "shift_owner", "cashier", "no-such-shift", -1, -1, NF},
    {"cashier_own_sale_reports_off", "sale_access", "cashier", "sale_c", 0, 0, OK},
    {"cashier_others_sale_reports_off", "sale_access", "cashier", "sale_o", -1, -1, NO},
    {"cashier_others_sale_reports_on", "sale_access", "cashier", "sale_o", 1, 1, OK},
    {"cashier2_shift", "shift_owner", "cashier2", "shift_c", -1, -1, NO},
    {"cashier2_sale_reports_on", "sale_access", "cashier2", "sale_c", 1, 1, OK},
};

TEST_F(SessionChecks, Table) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.inventory >= 0)
      sql("UPDATE role_permissions SET enabled = " + std::to_string(c.inventory) +
          " WHERE role = 'cashier' AND permission = 'screen.inventory';"
          "UPDATE role_permissions SET enabled = " + std::to_string(c.reports) +
          " WHERE role = 'cashier' AND permission = 'screen.reports';");
    std::string who = c.who;
    login_as(who == "nobody" ? std::nullopt : std::optional<std::string>(id(who)));
    log::Capture cap;
    std::optional<AppError> err;
    try {
      kChecks.at(c.check)(*session_, *state_->pool, c.arg[0] ? id(c.arg) : std::string());
    } catch (const AppError& e) {
      err = e;
    }
    size_t warns = cap.find("[FIX:session] access denied").size();
    switch (c.expect) {
      case Expect::Ok:
        EXPECT_FALSE(err) << err->display();
        EXPECT_EQ(warns, 0u);
        break;
      case Expect::Denied:
        ASSERT_TRUE(err);
        EXPECT_EQ(*err, AppError::unauthorized("errors.access_denied"));
        EXPECT_EQ(warns, 1u);
        break;
      case Expect::NotFound:
        ASSERT_TRUE(err);
        EXPECT_EQ(*err, AppError::not_found("Record not found"));
        EXPECT_EQ(warns, 0u);
        break;
    }
    sql("UPDATE role_permissions SET enabled = 1 WHERE permission = 'screen.inventory';"
        "UPDATE role_permissions SET enabled = 0 WHERE permission = 'screen.reports';");
  }
}

// An owner passes the screen checks without the permissions read; a cashier's check reads them.
TEST_F(SessionChecks, OwnerReadsNoPermissions) {
  login_as(id("owner"));
  log::Capture cap;
  s::require_reports_access(*session_, *state_->pool);
  EXPECT_FALSE(cap.has("[permissions::queries] get_permissions"));
  login_as(id("cashier"));
  s::require_inventory_access(*session_, *state_->pool);
  EXPECT_TRUE(cap.has("[permissions::queries] get_permissions"));
}

// A failing lookup is passed on as the database error, without a refusal.
TEST_F(SessionChecks, DatabaseFailureIsNoRefusal) {
  login_as(id("owner"));
  sql("ALTER TABLE users RENAME TO users_gone;");
  log::Capture cap;
  try {
    s::require_session_user(*session_, *state_->pool);
    FAIL() << "no error";
  } catch (const db::DbError& e) {
    EXPECT_EQ(db::from_db_error(e).kind(), AppError::Kind::Database);
  }
  EXPECT_FALSE(cap.has("[FIX:session] access denied"));
}

}  // namespace
}  // namespace varno::test
