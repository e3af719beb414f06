// The owner's user maintenance, the login screen's data and the default-owner seeding, through the real
// dispatcher: the usual paths, the refusals (the last owner stays, the one PIN rule), and their texts.
#include <gtest/gtest.h>

#include "core/log.h"
#include "modules/users/pin.h"
#include "modules/users/service.h"
#include "support/fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Each test starts with one owner, logged in through login_as, and one cashier. Both get "x" as
// their stored hash, which counts as a PIN being set although no PIN hashes to it. Because owner_
// is the only owner here, the last-owner refusals apply to it until a test adds another.
class Users : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    owner_ = add_user("Owner", "owner", "x");
    cashier_ = add_user("Cashier", "cashier", "x");
    login_as(owner_);
  }
  // The column text is pasted into the SELECT, so an SQL expression works as well as a column
  // name. A NULL comes back as "", the same as empty text.
  std::string col(const std::string& column, const std::string& id) {
    return scalar("SELECT " + column + " FROM users WHERE id = '" + id + "'");
  }
  std::string owner_, cashier_;
};

// One user is taken through its whole life, and each step relies on the row the step before it
// left.
TEST_F(Users, CreateRenameChangeRoleChangePinDelete) {
  Answer a = call("create_user", {{"callerId", owner_}, {"name", "Айгерим"}, {"role", "cashier"}, {"pin", "4321"}});
  ASSERT_TRUE(a.ok) << a.value;
  std::string id = a.value["id"];
  EXPECT_EQ(id.size(), 26u);
  EXPECT_EQ(a.value["name"], "Айгерим");
  EXPECT_EQ(a.value["role"], "cashier");
  EXPECT_EQ(a.value["needs_pin_setup"], false);
  // The hash is salted with the user's id, so the expected value can only be worked out once
  // create_user has returned that id.
  EXPECT_EQ(col("pin_hash", id), users::hash_pin(id, "4321"));
  // The written form keeps the record's field order.
  std::string raw = dispatcher_->call("get_users").json;
  // The raw reply is searched because a parsed json object sorts its keys and would hide the
  // order. The pattern stops at the opening quote of created_at, whose value varies from run to
  // run.
  EXPECT_NE(raw.find(R"({"id":")" + id + R"(","name":"Айгерим","role":"cashier","created_at":")"), std::string::npos)
      << raw;

  // A name is stored as sent, blanks around it included.
  a = call("update_user", {{"callerId", owner_}, {"id", id}, {"name", " Айгерим Б. "}, {"role", "owner"}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_EQ(a.value["name"], " Айгерим Б. ");
  EXPECT_EQ(a.value["role"], "owner");
  // Sending the same values again must succeed with the same record; an update that changes
  // nothing is not an unknown user.
  EXPECT_EQ(call("update_user", {{"callerId", owner_}, {"id", id}, {"name", " Айгерим Б. "}, {"role", "owner"}}).value,
            a.value);

  // A locked-out user gets a new PIN without the old one and may log in at once.
  sql("UPDATE users SET pin_failed_count = 7, pin_locked_until = 99999999999 WHERE id = '" + id + "'");
  // Six zeros are the longest PIN allowed, and they show that a PIN is kept as text: read as a
  // number it would shrink to 0.
  a = call("change_pin", {{"callerId", owner_}, {"id", id}, {"newPin", "000000"}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_TRUE(a.value.is_null());
  EXPECT_EQ(col("pin_failed_count", id), "0");
  // An empty string here means the deadline is NULL. Had it stayed at 99999999999, the login below
  // would be refused even with the right PIN.
  EXPECT_EQ(col("pin_locked_until", id), "");
  EXPECT_TRUE(call("authenticate", {{"userId", id}, {"pin", "000000"}}).ok);

  // The successful authenticate above moved the session to the new user. Without logging the owner
  // back in, callerId would no longer match the session and the delete would be refused.
  login_as(owner_);
  a = call("delete_user", {{"callerId", owner_}, {"id", id}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_TRUE(a.value.is_null());
  // The deleted user had been made an owner, yet it may go because owner_ remains. The two fixture
  // users are left.
  EXPECT_EQ(count("users"), 2);
}

TEST_F(Users, ChangePinGivesAUserWithoutPinOne) {
  std::string fresh = add_user("Fresh", "cashier");
  ASSERT_TRUE(call("change_pin", {{"callerId", owner_}, {"id", fresh}, {"newPin", "7"}}).ok);
  // The comparison runs inside SQLite and gives 0 once the hash is no longer empty. The single
  // digit "7" is also the shortest PIN allowed.
  EXPECT_EQ(col("(pin_hash = '')", fresh), "0");
}

TEST_F(Users, Refusals) {
  // This row exists for delete_with_shift: even a closed shift refers to its user, so the foreign
  // key blocks the delete.
  sql("INSERT INTO shifts (id, user_id, status) VALUES ('01SHIFT0000000000000000000', '" + cashier_ + "', 'closed')");
  struct Case {
    const char* name;
    const char* command;
    json args;
    const char* type;
    std::string message;
  };
  const std::string pin_rule = "PIN-код должен содержать от 1 до 6 цифр";
  // Every row is refused, so none prepares data for the next and their order doesn't matter. Roles
  // are compared exactly: a capital letter or a trailing blank is enough to fail. The full-width
  // digits in change_pin_rule look like a three-digit PIN but are not ASCII digits.
  const Case cases[] = {
      {"create_role_case",
       "create_user",
       {{"callerId", owner_}, {"name", "A"}, {"role", "Owner"}, {"pin", "1"}},
       "Validation",
       "invalid role: Owner"},
      {"create_role_blank",
       "create_user",
       {{"callerId", owner_}, {"name", "A"}, {"role", "cashier "}, {"pin", "1"}},
       "Validation",
       "invalid role: cashier "},
      {"create_pin_empty",
       "create_user",
       {{"callerId", owner_}, {"name", "A"}, {"role", "cashier"}, {"pin", ""}},
       "Validation",
       pin_rule},
      {"create_pin_letters",
       "create_user",
       {{"callerId", owner_}, {"name", "A"}, {"role", "cashier"}, {"pin", "12ab"}},
       "Validation",
       pin_rule},
      {"create_pin_seven",
       "create_user",
       {{"callerId", owner_}, {"name", "A"}, {"role", "cashier"}, {"pin", "1234567"}},
       "Validation",
       pin_rule},
      {"update_role",
       "update_user",
       {{"callerId", owner_}, {"id", cashier_}, {"name", "A"}, {"role", "admin"}},
       "Validation",
       "invalid role: admin"},
      {"update_unknown",
       "update_user",
       {{"callerId", owner_}, {"id", "ghost"}, {"name", "A"}, {"role", "cashier"}},
       "NotFound",
       "user ghost"},
      {"demote_last_owner",
       "update_user",
       {{"callerId", owner_}, {"id", owner_}, {"name", "A"}, {"role", "cashier"}},
       "Validation",
       "Нельзя снять роль владельца с последнего владельца"},
      {"delete_last_owner",
       "delete_user",
       {{"callerId", owner_}, {"id", owner_}},
       "Validation",
       "Нельзя удалить последнего владельца"},
      {"delete_unknown", "delete_user", {{"callerId", owner_}, {"id", "ghost"}}, "NotFound", "user ghost"},
      {"delete_with_shift",
       "delete_user",
       {{"callerId", owner_}, {"id", cashier_}},
       "Database",
       "error returned from database: (code: 787) FOREIGN KEY constraint failed"},
      {"change_pin_unknown",
       "change_pin",
       {{"callerId", owner_}, {"id", "ghost"}, {"newPin", "1"}},
       "NotFound",
       "user ghost"},
      {"change_pin_rule",
       "change_pin",
       {{"callerId", owner_}, {"id", cashier_}, {"newPin", "１２３"}},
       "Validation",
       pin_rule},
      {"other_caller",
       "create_user",
       {{"callerId", cashier_}, {"name", "A"}, {"role", "cashier"}, {"pin", "1"}},
       "Unauthorized",
       "errors.access_denied"},
  };
  // This snapshot of every user's id, name, role and hash is compared after the loop. A refused
  // command that still wrote one of them would show there, though without the name of its case.
  std::string before = scalar("SELECT group_concat(id || name || role || pin_hash, ',') FROM users");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = call(c.command, c.args);
    EXPECT_EQ(a.error_type(), c.type);
    EXPECT_EQ(a.error_message(), c.message);
  }
  EXPECT_EQ(scalar("SELECT group_concat(id || name || role || pin_hash, ',') FROM users"), before);
}

// With a second owner, either owner may be demoted or deleted; the rule only guards the last one.
TEST_F(Users, AnotherOwnerMayGo) {
  std::string second = add_user("Second", "owner", "x");
  ASSERT_TRUE(call("update_user", {{"callerId", owner_}, {"id", second}, {"name", "S"}, {"role", "cashier"}}).ok);
  // The role has to be given back first; otherwise owner_ would be the last owner and the delete
  // below would be refused.
  ASSERT_TRUE(call("update_user", {{"callerId", owner_}, {"id", second}, {"name", "S"}, {"role", "owner"}}).ok);
  ASSERT_TRUE(call("delete_user", {{"callerId", owner_}, {"id", owner_}}).ok);
  // The session still names the deleted caller: every check now refuses.
  EXPECT_EQ(call("get_cashier_permissions").error_message(), "errors.access_denied");
}

TEST_F(Users, ArgumentErrorsComeBeforeTheSessionCheck) {
  // With nobody logged in, a session check made first would answer errors.access_denied instead of
  // naming the missing key.
  login_as(std::nullopt);
  EXPECT_EQ(call("delete_user", {{"callerId", owner_}}).error_text(),
            "invalid args `id` for command `delete_user`: command delete_user missing required key id");
  // Both name and role are missing here, and the error names only the first of them, name.
  EXPECT_EQ(call("create_user", {{"callerId", owner_}, {"pin", "1"}}).error_text(),
            "invalid args `name` for command `create_user`: command create_user missing required key name");
}

TEST_F(Users, ChangePinAsksTheOwnerCheckTwice) {
  log::Capture cap;
  ASSERT_TRUE(call("change_pin", {{"callerId", owner_}, {"id", cashier_}, {"newPin", "55"}}).ok);
  // Each owner check looks the caller up once and logs this message, so two entries mean two
  // checks. Dropping one of them changes this count.
  EXPECT_EQ(cap.find("queries::find_user_by_id").size(), 2u);
  cap.clear();
  // The session still belongs to owner_, so a callerId naming the cashier is refused even though
  // the cashier exists.
  EXPECT_EQ(call("change_pin", {{"callerId", cashier_}, {"id", cashier_}, {"newPin", "55"}}).error_message(),
            "errors.access_denied");
  EXPECT_FALSE(cap.has("handler::change_pin owner authorization failed"));
}

TEST_F(Users, ListAndLoginInfoNeedNobody) {
  add_user("bob", "cashier", "x");
  add_user("Zed", "cashier", "");
  login_as(std::nullopt);
  Answer a = call("get_users");
  ASSERT_TRUE(a.ok);
  std::vector<std::string> names;
  for (auto& u : a.value) names.push_back(u["name"]);
  // The order is by bytes, not by alphabet: capitals sort before small letters, so "Zed" comes
  // before "bob". That puts Zed, who was added without a PIN, at index 2 for the next check.
  EXPECT_EQ(names, (std::vector<std::string>{"Cashier", "Owner", "Zed", "bob"}));
  EXPECT_EQ(a.value[2]["needs_pin_setup"], true);

  Reply raw = dispatcher_->call("get_login_info");
  ASSERT_TRUE(raw.ok) << raw.json;
  // Comparing the raw text also fixes the field order and shows that no open shifts gives an empty
  // array, not null.
  EXPECT_EQ(raw.json, R"({"storeName":"","storeAddress":"","openShiftUserIds":[]})");

  // One setting is filled and the other row removed, so a missing row must read as "" just like an
  // empty value. The cashier gets two open shifts and the owner a closed one.
  sql("UPDATE store_settings SET value = 'Дүкен' WHERE key = 'store_name';"
      "DELETE FROM store_settings WHERE key = 'store_address';"
      "INSERT INTO shifts (id, user_id, status) VALUES ('S1', '" +
      cashier_ + "', 'open'), ('S2', '" + cashier_ + "', 'open'), ('S3', '" + owner_ + "', 'closed')");
  a = call("get_login_info");
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_EQ(a.value["storeName"], "Дүкен");
  EXPECT_EQ(a.value["storeAddress"], "");
  // Two open shifts still list the cashier once, and the owner's closed shift adds nothing.
  EXPECT_EQ(a.value["openShiftUserIds"], json::array({cashier_}));
}

// Unlike Users, this fixture adds nobody, since seeding only happens while the users table is
// empty.
class Seeding : public DbFixture {};

TEST_F(Seeding, DefaultOwnerOnlyIntoAnEmptyTable) {
  log::Capture cap;
  users::service::seed_default_owner(*state_->pool);
  Answer a = call("get_users");
  ASSERT_EQ(a.value.size(), 1u);
  EXPECT_EQ(a.value[0]["name"], "Владелец");
  EXPECT_EQ(a.value[0]["role"], "owner");
  EXPECT_EQ(a.value[0]["needs_pin_setup"], true);
  auto msgs = cap.messages();
  // Gives the position of a message's first occurrence, or the size of the list when it is absent.
  auto at = [&](const std::string& m) { return std::find(msgs.begin(), msgs.end(), m) - msgs.begin(); };
  EXPECT_LT(at("service::seed_default_owner — first launch detected, seeding owner without PIN"),
            at("queries::create_user"));
  EXPECT_LT(at("queries::create_user"), at("service::seed_default_owner — owner seeded, PIN setup required"));
  // An absent message would sit at the size of the list, so this bound proves the last one was
  // logged. Through the two comparisons above, the earlier messages must then be present too, and
  // in order.
  EXPECT_LT(at("service::seed_default_owner — owner seeded, PIN setup required"), std::ssize(msgs));

  cap.clear();
  // A second launch finds the seeded owner and must leave the table with that one row.
  users::service::seed_default_owner(*state_->pool);
  EXPECT_TRUE(cap.has("service::seed_default_owner — skipped, users already exist"));
  EXPECT_EQ(count("users"), 1);
}

}  // namespace
}  // namespace varno::test
