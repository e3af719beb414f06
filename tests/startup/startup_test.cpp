// The setup hook over a real data folder: a fresh start (folder, database, default owner, AppState), later
// starts that seed nobody, and failed starts (error dialog, exit code 1 on its closing, no AppState).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/command_table.h"
#include "app/startup.h"
#include "core/log.h"
#include "db/writeback.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

// Each test runs the real hook against a temporary folder of its own, then checks the outcome from
// outside: the database file reopened by path, the captured log, and what the scripted app was
// asked to do. Most go through start(), which hands back a state with a closed pool; the two tests
// about the builds call start_under themselves because those need the pool open.
class SetupHook : public ::testing::Test {
 protected:
  // Must stay the folder the hook derives from the sources start_under passes, since every check
  // opens the file at this path.
  fs::path data_dir() const { return tmp_ / "xdg" / "data" / "kz.varno.pos"; }
  std::string db() const { return (data_dir() / "varno.db").string(); }

  // One start with a fresh dispatcher; answers the AppState it registered (null when none).
  std::shared_ptr<AppState> start(test::ScriptedApp& app) {
    auto state = test::start_under(tmp_.path(), app);
    // The state's fields can still be read afterwards, but not its pool. A failed start gives null
    // and has nothing to close.
    if (state) state->pool->close();
    return state;
  }

  test::TempDir tmp_;
  log::Capture cap_;
};

TEST_F(SetupHook, AFreshStartCreatesFolderDatabaseAndOwner) {
  test::ScriptedApp app;
  auto state = start(app);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->db_path, db());
  EXPECT_TRUE(state->backup_lock);
  EXPECT_TRUE(app.scripted_dialogs.shown.empty());
  // An empty optional means exit() was not called at all, which differs from an exit with 0.
  EXPECT_FALSE(app.exit_code);

  EXPECT_EQ(test::query_text(db(), "SELECT COUNT(*) FROM users"), "1");
  // In SQL a NULL operand makes the whole || result NULL, so this also shows that none of the
  // three columns is NULL.
  EXPECT_EQ(test::query_text(db(), "SELECT name || '|' || role || '|' || pin_hash FROM users"), "Владелец|owner|");
  // A ULID is 26 characters long as text.
  EXPECT_EQ(test::query_text(db(), "SELECT length(id) FROM users"), "26");

  auto msgs = cap_.messages();
  // Gives the index of the first exact match, or msgs.size() when the message is absent, so an
  // absent message sorts after all the others.
  auto at = [&](const std::string& m) { return std::find(msgs.begin(), msgs.end(), m) - msgs.begin(); };
  const auto end = static_cast<std::ptrdiff_t>(msgs.size());
  // Anchors the chain below: with the last link known to be present, each "less than" also proves
  // its left side present. Were "queries::create_user" absent, its index would be the size, which
  // is less than no other index.
  ASSERT_LT(at("AppState initialized"), end);
  EXPECT_LT(at("Database initialized successfully"),
            at("service::seed_default_owner — first launch detected, seeding owner without PIN"));
  EXPECT_LT(at("service::seed_default_owner — first launch detected, seeding owner without PIN"),
            at("queries::create_user"));
  EXPECT_LT(at("queries::create_user"), at("service::seed_default_owner — owner seeded, PIN setup required"));
  EXPECT_LT(at("service::seed_default_owner — owner seeded, PIN setup required"), at("AppState initialized"));
  EXPECT_EQ(at("App builder configured"), at("AppState initialized") + 1);
  EXPECT_FALSE(cap_.has("[FIX:startup] initialization failed"));
}

TEST_F(SetupHook, TheOwnerIsSeededOnlyIntoAnEmptyUsersTable) {
  // Each case is a name and the SQL run between the two starts. The last one leaves a cashier and
  // no owner: what stops the seeding is any user at all, not an owner.
  const std::pair<const char*, const char*> cases[] = {
      {"second_start", ""},
      {"owner_renamed", "UPDATE users SET name = 'Айгуль';"},
      {"no_owner_left", "UPDATE users SET name = 'Кассир', role = 'cashier';"},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    // The temporary folder lasts for the whole test, so the previous case's database must go for
    // the first start to be a fresh one.
    fs::remove_all(tmp_ / "xdg");
    test::ScriptedApp first;
    ASSERT_TRUE(start(first));
    if (*change) test::tamper(db(), change);
    // Taken after the change and with the id in it, so a row deleted and seeded again under the
    // same name would still show. Only the first row is read, hence the separate count.
    const std::string before = test::query_text(db(), "SELECT id || name || role FROM users");
    // The first start logged the owner's creation, which would fail the last check of the loop.
    cap_.clear();
    test::ScriptedApp second;
    ASSERT_TRUE(start(second));
    EXPECT_EQ(test::query_text(db(), "SELECT COUNT(*) FROM users"), "1");
    EXPECT_EQ(test::query_text(db(), "SELECT id || name || role FROM users"), before);
    EXPECT_TRUE(cap_.has("service::seed_default_owner — skipped, users already exist"));
    EXPECT_FALSE(cap_.has("queries::create_user"));
  }
}

// `arrange` prepares the folder before the start and `display` builds the error text expected from
// it; both are functions because the path is known only at run time.
struct FailureCase {
  const char* name;
  std::function<void(const fs::path& tmp)> arrange;
  std::function<std::string(const fs::path& tmp)> display;
};

TEST_F(SetupHook, AFailedStartShowsTheDialogAndExitsWithOneWhenClosed) {
  const FailureCase cases[] = {
      {"file_where_the_folder_should_be",
       [](const fs::path& tmp) {
         fs::create_directories(tmp / "xdg");
         // With a plain file as its parent, the data folder cannot be created: ENOTDIR, which is
         // 20 on Linux.
         test::write_file(tmp / "xdg" / "data", "not a folder");
       },
       [](const fs::path& tmp) {
         return "Internal error: Cannot create data directory " + (tmp / "xdg" / "data" / "kz.varno.pos").string() +
                ": Not a directory (os error 20)";
       }},
      {"database_not_sqlite",
       [](const fs::path& tmp) {
         fs::create_directories(tmp / "xdg" / "data" / "kz.varno.pos");
         // The file must have content: SQLite takes a zero-length file for a new database, while a
         // wrong header gives SQLITE_NOTADB, 26.
         test::write_file(tmp / "xdg" / "data" / "kz.varno.pos" / "varno.db", std::string(4096, 'x'));
       },
       [](const fs::path&) {
         return std::string("Database error: error returned from database: (code: 26) file is not a database");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp_ / "xdg");
    cap_.clear();
    c.arrange(tmp_.path());
    test::ScriptedApp app;
    // Otherwise the dialog would run its callback inside the start, and the exit code could not be
    // seen empty first.
    app.scripted_dialogs.close_messages_at_once = false;
    EXPECT_FALSE(start(app));
    const std::string display = c.display(tmp_.path());

    ASSERT_EQ(app.scripted_dialogs.shown.size(), 1u);
    EXPECT_EQ(app.scripted_dialogs.shown[0].title, "Varno — ошибка запуска");
    EXPECT_EQ(app.scripted_dialogs.shown[0].text,
              "Не удалось открыть Varno.\nПроверьте доступ к папке данных и свободное место на диске.\n\n" + display);
    EXPECT_EQ(app.scripted_dialogs.shown[0].kind, platform::MessageKind::Error);
    auto failed = cap_.find("[FIX:startup] initialization failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(*failed[0].field("error"), display);
    EXPECT_FALSE(cap_.has("AppState initialized"));

    // The program ends only when the user closes the dialog.
    EXPECT_FALSE(app.exit_code);
    ASSERT_EQ(app.scripted_dialogs.pending_close.size(), 1u);
    // Plays the user closing the dialog. The dispatcher of that start is already destroyed here,
    // so the callback has to work without it; `app` is still alive.
    app.scripted_dialogs.pending_close[0]();
    EXPECT_EQ(app.exit_code, 1);
  }
}

TEST_F(SetupHook, TheStartUpBuildsWaitForTheFirstScreen) {
  test::ScriptedApp app;
  auto state = test::start_under(tmp_.path(), app);
  ASSERT_TRUE(state);
  // Held back by the start while the window draws, begun by its first screen, and only once; the
  // writeback of the day's snapshot is held as long.
  EXPECT_TRUE(db::writeback_held());
  // The result tells whether this call was the one that began the builds.
  EXPECT_TRUE(first_screen_shown());
  EXPECT_FALSE(db::writeback_held());
  EXPECT_FALSE(first_screen_shown());
  // The messages checked next come from the builds, so these must have finished.
  wait_for_kept_totals();
  EXPECT_TRUE(cap_.has("stock balance built in", true));
  EXPECT_TRUE(cap_.has("sale-line counts built in", true));
  state->pool->close();
}

// Polls for at most 300 × 50 ms = 15 s and leaves early once the message appears.
// first_screen_shown() must not be called before the checks, as it would begin the builds itself.
TEST_F(SetupHook, StartUpBuildsThatNoScreenAsksForBeginByThemselves) {
  test::ScriptedApp app;
  auto state = test::start_under(tmp_.path(), app);
  ASSERT_TRUE(state);
  // A window whose page never says it has drawn (or no window at all) still gets its totals built.
  for (int i = 0; i < 300 && !cap_.has("sale-line counts built in", true); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(cap_.has("stock balance built in", true) || cap_.has("sale-line counts built in", true));
  EXPECT_FALSE(db::writeback_held());
  // This is the test's first call, so false means the builds had already begun without a screen.
  EXPECT_FALSE(first_screen_shown());
  wait_for_kept_totals();
  state->pool->close();
}

}  // namespace
}  // namespace varno
