// The settings commands through the real dispatcher on a real database: the requisites (read, update in one
// transaction, refusals that write nothing) and the POS stock policy's stored-text rule.
#include <gtest/gtest.h>

#include "core/app_error.h"
#include "core/log.h"
#include "modules/settings/queries.h"
#include "modules/settings/service.h"
#include "support/fixture.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Each test logs someone in, sends a settings command through the dispatcher and then looks at the
// store_settings table itself, so an answer and its effect are checked apart. The requisites and
// the stock policy are rows of that same table under different keys. Refused or failing updates
// are judged by the rows they leave, and some tests add the log lines. The last test leaves the
// database aside and switches the process's TZ variable instead, which it has to put back.
class Settings : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    owner_ = add_user("Owner", "owner", "x");
    cashier_ = add_user("Cashier", "cashier", "x");
  }
  // Reads the four rows by SQL and not through get_store_settings, so a mistake made alike in the
  // command's reading and writing cannot cancel itself out. The keys are the command's names,
  // which lets the result be compared with kRequisites directly.
  json stored() {
    return json{{"storeName", scalar("SELECT value FROM store_settings WHERE key = 'store_name'")},
                {"storeAddress", scalar("SELECT value FROM store_settings WHERE key = 'store_address'")},
                {"storeIin", scalar("SELECT value FROM store_settings WHERE key = 'store_iin'")},
                {"storePhone", scalar("SELECT value FROM store_settings WHERE key = 'store_phone'")}};
  }
  // The answer's JSON text as the dispatcher wrote it (key order included).
  std::string raw(const std::string& name) { return dispatcher_->call(name, json::object()).json; }
  std::string owner_, cashier_;
};

// The values are awkward on purpose of comparison: blanks at both ends, quotation marks, Kazakh
// letters, and an IIN with a space and a dash. Trimming or tidying any of them would show as a
// difference.
const json kRequisites = {{"storeName", " Магазин «Жұлдыз» "},
                          {"storeAddress", "Алматы, ул. Абая 1"},
                          {"storeIin", "123 456-789 012"},
                          {"storePhone", "+7 (701) 000"}};

TEST_F(Settings, FreshDatabaseAnswersFourEmptyTextsToAnyUser) {
  login_as(cashier_);
  // Compared as text because the parsed json type keeps its keys sorted, which would lose the
  // order the page receives: storeName first, not storeAddress.
  EXPECT_EQ(raw("get_store_settings"), R"({"storeName":"","storeAddress":"","storeIin":"","storePhone":""})");

  login_as(std::nullopt);
  auto refused = call("get_store_settings");
  EXPECT_EQ(refused.error_type(), "Unauthorized");
  EXPECT_EQ(refused.error_message(), "errors.access_denied");
}

TEST_F(Settings, UpdateStoresTextsExactlyAndAnswersNull) {
  login_as(owner_);
  // With one row gone, the update has to insert storePhone and overwrite the other three; a plain
  // UPDATE would leave the phone out.
  sql("DELETE FROM store_settings WHERE key = 'store_phone'");
  json with_extra = kRequisites;
  // A key the command does not know is ignored and is no error; the row count at the end shows
  // that it was not stored either.
  with_extra["unknownKey"] = 7;
  auto a = call("update_store_settings", {{"callerId", owner_}, {"settings", with_extra}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_TRUE(a.value.is_null());
  EXPECT_EQ(stored(), kRequisites);
  EXPECT_EQ(call("get_store_settings").value, kRequisites);

  // The array form, and clearing everything.
  auto cleared = call("update_store_settings", {{"callerId", owner_}, {"settings", json{"", "", "", ""}}});
  ASSERT_TRUE(cleared.ok) << cleared.value;
  EXPECT_EQ(raw("get_store_settings"), R"({"storeName":"","storeAddress":"","storeIin":"","storePhone":""})");
  // Clearing stores empty texts and keeps the rows, so there are still four.
  EXPECT_EQ(count("store_settings"), 4);
}

TEST_F(Settings, RefusedUpdatesWriteNothing) {
  // An empty who means nobody is logged in. A refusal fills type and message, while arguments that
  // cannot be read are answered as plain text; a row leaves empty whichever form it does not
  // expect.
  struct Case {
    const char* name;
    std::string who;
    json args;
    std::string type, message, text;
  };
  json no_phone = kRequisites;
  no_phone.erase("storePhone");
  json number_phone = kRequisites;
  // A number is not turned into text: the call fails as a whole, and the three valid fields are
  // not stored.
  number_phone["storePhone"] = 7010;
  const std::string other = owner_;
  const std::vector<Case> cases = {
      {"cashier",
       cashier_,
       {{"callerId", cashier_}, {"settings", kRequisites}},
       "Unauthorized",
       "errors.access_denied",
       ""},
      {"owner naming someone else",
       owner_,
       {{"callerId", cashier_}, {"settings", kRequisites}},
       "Unauthorized",
       "errors.access_denied",
       ""},
      {"nobody logged in",
       "",
       {{"callerId", owner_}, {"settings", kRequisites}},
       "Unauthorized",
       "errors.access_denied",
       ""},
      {"missing storePhone",
       owner_,
       {{"callerId", owner_}, {"settings", no_phone}},
       "",
       "",
       "invalid args `settings` for command `update_store_settings`: missing field `storePhone`"},
      {"number phone",
       owner_,
       {{"callerId", owner_}, {"settings", number_phone}},
       "",
       "",
       "invalid args `settings` for command `update_store_settings`: invalid type: integer `7010`, expected a "
       "string"},
      {"missing settings",
       owner_,
       {{"callerId", owner_}},
       "",
       "",
       "invalid args `settings` for command `update_store_settings`: command update_store_settings missing "
       "required key settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    login_as(c.who.empty() ? std::nullopt : std::optional<std::string>(c.who));
    auto a = call("update_store_settings", c.args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error_type(), c.type);
    EXPECT_EQ(a.error_message(), c.message);
    EXPECT_EQ(a.error_text(), c.text);
    // Checked after every case against the empty values of a fresh database, so a partial write is
    // pinned to the case that made it.
    EXPECT_EQ(stored(), json({{"storeName", ""}, {"storeAddress", ""}, {"storeIin", ""}, {"storePhone", ""}}));
  }
}

TEST_F(Settings, FailingUpsertRollsBackTheWholeUpdate) {
  login_as(owner_);
  // Puts known values in place first. The trigger fires on UPDATE only, so the rows must exist for
  // the next call to reach it, and the rollback needs something to return to.
  ASSERT_TRUE(call("update_store_settings", {{"callerId", owner_}, {"settings", kRequisites}}).ok);
  // The third upsert (the IIN) fails after the first two have run inside the transaction.
  sql("CREATE TRIGGER fail_iin BEFORE UPDATE ON store_settings WHEN NEW.key = 'store_iin' "
      "BEGIN SELECT RAISE(ABORT, 'iin refused'); END;");
  log::Capture cap;
  auto a = call("update_store_settings",
                {{"callerId", owner_}, {"settings", json{"New name", "New address", "New iin", "New phone"}}});
  EXPECT_EQ(a.error_type(), "Database");
  // 1811 is SQLite's extended code for a constraint raised by a trigger: 19 + 7 × 256.
  EXPECT_EQ(a.error_message(), "error returned from database: (code: 1811) iin refused");
  // The new name and address had already been written when the IIN failed, so finding the old ones
  // here shows that they were undone.
  EXPECT_EQ(stored(), kRequisites);
  EXPECT_FALSE(cap.has("[settings::queries] update_store_settings committed"));
  EXPECT_FALSE(cap.has("[settings::service] store settings updated successfully"));
}

TEST_F(Settings, ServiceReadsWithoutSessionAndReportsDatabaseFailure) {
  // The second statement adds the stock policy's row to the same table; the requisites must be
  // read without tripping over a key that is not theirs.
  sql("UPDATE store_settings SET value = 'Дүкен' WHERE key = 'store_name';"
      "INSERT INTO store_settings (key, value) VALUES ('block_zero_stock', 'false')");
  log::Capture cap;
  auto s = settings::service::get_store_settings(*state_->pool);
  EXPECT_EQ(s.store_name, "Дүкен");
  EXPECT_EQ(s.store_phone, "");
  // The whole list is compared, so an extra, absent or reordered line fails the test too.
  EXPECT_EQ(cap.messages(), (std::vector<std::string>{
                                "[settings::service] get_store_settings called",
                                "[settings::queries] get_store_settings",
                                "[settings::queries] loaded name=Дүкен address= iin= phone=",
                                "[settings::service] get_store_settings done",
                            }));

  sql("DROP TABLE store_settings");
  try {
    settings::service::get_store_settings(*state_->pool);
    FAIL() << "expected a database error";
  } catch (const AppError& e) {
    // The service throws an AppError, already converted from the database's own error, and
    // display() puts the kind in front of the text.
    EXPECT_EQ(e.display(), "Database error: error returned from database: (code: 1) no such table: store_settings");
  }
}

// Blocking is the default, and one exact text turns it off. Anything unexpected in the row, such
// as "FALSE", "0" or "false" with a blank, keeps the sale of absent stock blocked.
TEST_F(Settings, StockPolicyReadsBlockUnlessStoredTextIsExactlyFalse) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    bool block;
  };
  const std::vector<Case> cases = {
      {"no row", std::nullopt, true},
      {"true", "true", true},
      {"false", "false", false},
      {"upper FALSE", "FALSE", true},
      {"zero", "0", true},
      {"empty", "", true},
      {"blank before", " false", true},
      {"blank after", "false ", true},
  };
  login_as(cashier_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's row, so that "no row" is really without one and the insert meets
    // no existing key.
    sql("DELETE FROM store_settings WHERE key = 'block_zero_stock'");
    if (c.value) {
      auto conn = state_->pool->acquire();
      conn->execute("INSERT INTO store_settings (key, value) VALUES ('block_zero_stock', ?)", *c.value);
    }
    EXPECT_EQ(settings::queries::get_block_zero_stock(*state_->pool), c.block);
    // The query and the command are both asked, so the rule must survive the way to the page. The
    // caller is a cashier, who may read the policy.
    auto a = call("get_pos_settings");
    ASSERT_TRUE(a.ok) << a.value;
    EXPECT_EQ(a.value, json({{"blockZeroStock", c.block}}));
  }
}

TEST_F(Settings, StockPolicyRoundTripsThroughTheCommands) {
  login_as(owner_);
  log::Capture cap;
  auto off = call("update_pos_settings", {{"blockZeroStock", false}});
  ASSERT_TRUE(off.ok) << off.value;
  EXPECT_TRUE(off.value.is_null());
  EXPECT_EQ(scalar("SELECT value FROM store_settings WHERE key = 'block_zero_stock'"), "false");
  EXPECT_EQ(call("get_pos_settings").value, json({{"blockZeroStock", false}}));
  auto saved = cap.find("[FIX:stock-policy] policy saved");
  // Checked before the second update, which would log the line again; the assertion also guards
  // the index on the next line.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(*saved[0].field("block_zero_stock"), "false");

  ASSERT_TRUE(call("update_pos_settings", {{"blockZeroStock", true}}).ok);
  EXPECT_EQ(scalar("SELECT value FROM store_settings WHERE key = 'block_zero_stock'"), "true");
  EXPECT_EQ(call("get_pos_settings").value, json({{"blockZeroStock", true}}));
  // The second save replaced the row and did not add another.
  EXPECT_EQ(count("SELECT COUNT(*) FROM store_settings WHERE key = 'block_zero_stock'"), 1);

  // The text "false" is what the table stores, but the command accepts only a JSON boolean.
  auto text = call("update_pos_settings", {{"blockZeroStock", "false"}});
  EXPECT_EQ(text.error_text(),
            "invalid args `blockZeroStock` for command `update_pos_settings`: invalid type: string \"false\", "
            "expected a boolean");

  login_as(cashier_);
  auto refused = call("update_pos_settings", {{"blockZeroStock", false}});
  EXPECT_EQ(refused.error_message(), "errors.access_denied");
  // The cashier asked for false while true was stored, so a write that slipped past the refusal
  // would show.
  EXPECT_EQ(scalar("SELECT value FROM store_settings WHERE key = 'block_zero_stock'"), "true");
  EXPECT_EQ(call("get_pos_settings").value, json({{"blockZeroStock", true}}));
}

// The zone the page shows times in is the system's tzdata through TZ, answered before any login. Almaty moved
// from UTC+6 to UTC+5 at 2024-03-01 00:00 local time (2024-02-29T18:00:00Z); a zone with summer time has
// two changes a year; a fixed zone has none.
TEST_F(Settings, TimeZoneIsTheSystemsOwnForAnyPage) {
  // The changes are checked by their last entry and a minimum count, since the number of older
  // ones depends on the installed tzdata. The answer's own offset is not the latest one: Almaty
  // expects 21600 there, although its last change leads to 18000. Berlin's last entry, 4096573200,
  // is 2099-10-25T01:00:00Z, the end of the summer time of that year.
  struct Case {
    const char* name;
    const char* tz;
    json last_change;
    std::size_t min_changes;
    std::int64_t initial;
  };
  const std::vector<Case> cases = {
      {"Almaty's change of 2024", "Asia/Almaty", {{"at", 1709229600}, {"offset", 18000}}, 10, 21600},
      {"Berlin's summer time until 2100", "Europe/Berlin", {{"at", 4096573200}, {"offset", 3600}}, 200, 3600},
      {"UTC has no change", "UTC", nullptr, 0, 0},
  };
  const char* saved = std::getenv("TZ");
  // The text is copied because setenv may overwrite or move what getenv points to. Afterwards the
  // pointer is used only to tell whether TZ was set at all.
  const std::string saved_tz = saved ? saved : "";
  login_as(std::nullopt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("TZ", c.tz, 1);
    auto a = call("get_time_zone");
    ASSERT_TRUE(a.ok) << a.value;
    const auto& changes = a.value["changes"];
    EXPECT_GE(changes.size(), c.min_changes);
    // A null expectation stands for an empty list, on which back() must not be called.
    if (c.last_change.is_null())
      EXPECT_TRUE(changes.empty());
    else
      EXPECT_EQ(changes.back(), c.last_change);
    EXPECT_EQ(a.value["offset"], c.initial);
    // The times must rise strictly, so neither a duplicate nor an unsorted entry passes. Starting
    // at 1 also keeps the loop from running on an empty list.
    for (std::size_t i = 1; i < changes.size(); ++i) EXPECT_LT(changes[i - 1]["at"], changes[i]["at"]);
  }
  // An unset TZ is removed again and not set to an empty text, because the two mean different
  // zones to the C library.
  if (saved)
    setenv("TZ", saved_tz.c_str(), 1);
  else
    unsetenv("TZ");
  // Makes the C library read the restored variable, so that later tests in this process do not
  // keep the last zone tried here.
  tzset();
}

}  // namespace
}  // namespace varno::test
