// The eight session checks called directly, as one table: who is logged in, the screen switches, and the
// shift or sale named, against the check's answer and its single WARN per refusal.
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "core/log.h"
#include "modules/session/checks.h"
#include "session/people.h"

namespace varno::test {
namespace {

namespace s = varno::session;

// Each table row sets the switches, logs one person in and runs one check through kChecks; the
// AppError it throws, or none, is then compared with the row's expectation together with the
// number of WARN lines. Two further tests cover what the table cannot show: whether the
// permissions were read at all, and what a broken users table leads to. The switches are shared
// state in the database, so the table loop puts them back after every row.
enum class Expect { Ok, Denied, NotFound };

struct CheckCase {
  const char* name;
  const char* check;
  const char* who;  // key of the people map: "nobody", "owner", "owner2", "cashier", "cashier2", "deleted"
  const char* arg;  // user, shift or sale key, or a literal id
  // This field decides for both switches: at -1 the reports value is not looked at either, so a
  // row that sets one switch has to give both.
  int inventory;    // -1: leave the seeded rows; 0/1: store that switch
  int reports;
  Expect expect;
};

using SessionChecks = SessionPeople;

// Gives the eight checks one signature so that a row can pick its check by name; those that need
// no id ignore the third argument. Inside the lambdas the parameter s does not get in the way of
// the namespace s, because a name before :: is looked up only among namespaces and types.
const std::map<std::string, std::function<void(const cmd::SessionState&, db::Pool&, const std::string&)>> kChecks = {
    {"session_user", [](auto& s, auto& p, auto&) { s::require_session_user(s, p); }},
    {"session_owner", [](auto& s, auto& p, auto&) { s::require_session_owner(s, p); }},
    {"owner_caller", [](auto& s, auto& p, auto& a) { s::require_owner_caller(s, p, a); }},
    {"inventory", [](auto& s, auto& p, auto&) { s::require_inventory_access(s, p); }},
    {"reports", [](auto& s, auto& p, auto&) { s::require_reports_access(s, p); }},
    {"same_user", [](auto& s, auto& p, auto& a) { s::require_same_user(s, p, a); }},
    {"shift_owner", [](auto& s, auto& p, auto& a) { s::require_shift_owner(s, p, a); }},
    {"sale_access", [](auto& s, auto& p, auto& a) { s::require_sale_access(s, p, a); }},
};

constexpr Expect kOk = Expect::Ok, kNo = Expect::Denied, kNf = Expect::NotFound;

// The two lookups differ in order. An unknown shift is NotFound even for nobody, while an unknown
// sale is refused for nobody and NotFound only for the owner, so the sale check settles the
// session first.
const CheckCase kCases[] = {
    // nobody logged in: every check refuses, except an unknown shift, which is looked up first
    {"nobody_user", "session_user", "nobody", "", -1, -1, kNo},
    {"nobody_owner", "session_owner", "nobody", "", -1, -1, kNo},
    {"nobody_caller", "owner_caller", "nobody", "owner", -1, -1, kNo},
    {"nobody_inventory", "inventory", "nobody", "", -1, -1, kNo},
    {"nobody_reports", "reports", "nobody", "", -1, -1, kNo},
    {"nobody_same", "same_user", "nobody", "owner", -1, -1, kNo},
    {"nobody_shift", "shift_owner", "nobody", "shift", -1, -1, kNo},
    {"nobody_unknown_shift", "shift_owner", "nobody", "no-such-shift", -1, -1, kNf},
    {"nobody_sale", "sale_access", "nobody", "sale", -1, -1, kNo},
    {"nobody_unknown_sale", "sale_access", "nobody", "no-such-sale", -1, -1, kNo},
    // a session whose user row is gone
    {"deleted_user", "session_user", "deleted", "", -1, -1, kNo},
    {"deleted_inventory", "inventory", "deleted", "", -1, -1, kNo},
    {"deleted_same", "same_user", "deleted", "deleted", -1, -1, kNo},
    // owner
    {"owner_user", "session_user", "owner", "", -1, -1, kOk},
    {"owner_owner", "session_owner", "owner", "", -1, -1, kOk},
    {"owner_caller_self", "owner_caller", "owner", "owner", -1, -1, kOk},
    {"owner_caller_other_owner", "owner_caller", "owner", "owner2", -1, -1, kNo},
    {"owner_inventory_off", "inventory", "owner", "", 0, 0, kOk},
    {"owner_reports_off", "reports", "owner", "", 0, 0, kOk},
    {"owner_same_self", "same_user", "owner", "owner", -1, -1, kOk},
    {"owner_same_other", "same_user", "owner", "cashier", -1, -1, kNo},
    {"owner_others_shift", "shift_owner", "owner", "shift", -1, -1, kNo},
    {"owner_sale_any", "sale_access", "owner", "sale", 0, 0, kOk},
    {"owner_unknown_sale", "sale_access", "owner", "no-such-sale", -1, -1, kNf},
    // cashier, seeded switches: inventory on, reports off
    {"cashier_user", "session_user", "cashier", "", -1, -1, kOk},
    {"cashier_owner", "session_owner", "cashier", "", -1, -1, kNo},
    {"cashier_caller_self", "owner_caller", "cashier", "cashier", -1, -1, kNo},
    {"cashier_inventory_default", "inventory", "cashier", "", -1, -1, kOk},
    {"cashier_reports_default", "reports", "cashier", "", -1, -1, kNo},
    {"cashier_inventory_off", "inventory", "cashier", "", 0, 1, kNo},
    {"cashier_reports_on", "reports", "cashier", "", 0, 1, kOk},
    {"cashier_same_self", "same_user", "cashier", "cashier", -1, -1, kOk},
    {"cashier_own_shift", "shift_owner", "cashier", "shift", -1, -1, kOk},
    {"cashier_unknown_shift", "shift_owner", "cashier", "no-such-shift", -1, -1, kNf},
    {"cashier_own_sale_reports_off", "sale_access", "cashier", "sale", 0, 0, kOk},
    {"cashier_others_sale_reports_off", "sale_access", "cashier", "owner_sale", -1, -1, kNo},
    {"cashier_others_sale_reports_on", "sale_access", "cashier", "owner_sale", 1, 1, kOk},
    {"cashier2_shift", "shift_owner", "cashier2", "shift", -1, -1, kNo},
    {"cashier2_sale_reports_on", "sale_access", "cashier2", "sale", 1, 1, kOk},
};

TEST_F(SessionChecks, Table) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.inventory >= 0) set_switches(c.inventory, c.reports);
    std::string who = c.who;
    // "deleted" is a key with an id but no user row, so the session is filled and the lookup
    // behind it finds nobody. That must end as a refusal, the same as having no session.
    login_as(who == "nobody" ? std::nullopt : std::optional<std::string>(id(who)));
    log::Capture cap;
    std::optional<AppError> err;
    try {
      // An id the fixture does not know, such as "no-such-shift", is passed on as it stands. A
      // misspelt check name makes at() throw out_of_range, which the handler below does not catch,
      // so the test fails.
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
        // The assertion guards the dereference on the next line. It leaves the whole test when it
        // fails, so the rows after it do not run.
        ASSERT_TRUE(err);
        EXPECT_EQ(*err, AppError::unauthorized("errors.access_denied"));
        EXPECT_EQ(warns, 1u);
        break;
      case Expect::NotFound:
        ASSERT_TRUE(err);
        EXPECT_EQ(*err, AppError::not_found("Record not found"));
        // A record that does not exist is no refusal, so it must not leave a WARN.
        EXPECT_EQ(warns, 0u);
        break;
    }
    // Returns to the seeded pair, inventory on and reports off, which the rows with -1 count on.
    set_switches(true, false);
  }
}

// An owner passes the screen checks without the permissions read; a cashier's check reads them.
TEST_F(SessionChecks, OwnerReadsNoPermissions) {
  // The owner has to go first: one capture covers both halves, and the cashier's read leaves the
  // very line whose absence is checked here. The cashier half shows that the line is logged when a
  // read happens, so the first half cannot pass through a changed log text.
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
  // With the table gone the query itself fails, unlike the "deleted" person, where it succeeds and
  // finds no row.
  sql("ALTER TABLE users RENAME TO users_gone;");
  log::Capture cap;
  try {
    s::require_session_user(*session_, *state_->pool);
    FAIL() << "no error";
  } catch (const db::DbError& e) {
    // The check lets the DbError through unconverted; turning it into an AppError of kind Database
    // is a separate step, done here by hand.
    EXPECT_EQ(db::from_db_error(e).kind(), AppError::Kind::Database);
  }
  EXPECT_FALSE(cap.has("[FIX:session] access denied"));
}

}  // namespace
}  // namespace varno::test
