// A pending restore beside a log that the start would check in a copy (a crash's own log whose record is
// gone): the check runs once, in the archive of the replaced file, which then holds the crash's rows; a
// log that is not the file's own keeps the restore waiting, and the refusal says so.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "app/startup.h"
#include "core/log.h"
#include "core/ulid.h"
#include "db/init.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

class RestoreBesideALog : public ::testing::Test {
 protected:
  fs::path dir() const { return tmp_ / "xdg" / "data" / "kz.varno.pos"; }
  std::string db() const { return (dir() / "varno.db").string(); }
  std::string pending() const { return db() + ".restore"; }

  std::shared_ptr<AppState> start(test::ScriptedApp& app) { return test::start_under(tmp_.path(), app); }
  static void stop(const std::shared_ptr<AppState>& state) {
    std::unique_lock held(*state->backup_lock);
    state->pool->close_and_wait();
  }
  static void add_users(db::Pool& pool, int from, int to) {
    auto conn = pool.acquire();
    for (int i = from; i < to; ++i)
      conn->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, ?, 'cashier', '')",
                    fmt::format("01J00000000000000000USER{:02d}", i), fmt::format("Кассир {}", i));
  }
  // What a kill leaves after a start that added `cashiers` users, with the log's record then lost: the
  // start cannot tell the log from another's without checking it in a copy.
  void crash_without_record(int cashiers) {
    test::ScriptedApp app;
    auto state = start(app);
    add_users(*state->pool, 0, cashiers);
    std::unique_lock held(*state->backup_lock);
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir()))
      if (e.is_regular_file()) files[e.path().filename().string()] = test::file_bytes(e.path());
    state->pool->close_and_wait();
    held.unlock();
    for (const auto& [name, bytes] : files) test::write_file(dir() / name, bytes);
    fs::remove(db() + "-shm");
    fs::remove(db() + "-wal-id");
    ASSERT_TRUE(fs::exists(db() + "-wal"));
  }
  std::string users(const std::string& path) const { return test::query_text(path, "SELECT COUNT(*) FROM users"); }

  test::TempDir tmp_;
  log::Capture cap_;
};

TEST_F(RestoreBesideALog, TheCrashsRowsReachTheArchiveWithoutACheckOfTheReplacedFile) {
  crash_without_record(20);
  test::make_database(pending(), "restored");
  test::ScriptedApp app;
  auto state = start(app);
  ASSERT_TRUE(state);
  stop(state);

  EXPECT_TRUE(app.scripted_dialogs.shown.empty());
  EXPECT_FALSE(cap_.has("write-ahead log checked in a copy before it is replayed"));
  EXPECT_TRUE(cap_.has("write-ahead log left for the pending restore's archive"));
  EXPECT_EQ(test::query_text(db(), "SELECT name FROM users"), "restored");
  EXPECT_EQ(test::query_text(db(), "PRAGMA integrity_check"), "ok");
  EXPECT_FALSE(fs::exists(pending()));
  const auto archives = test::names_with_prefix(dir(), "varno.db.pre_restore.");
  ASSERT_EQ(archives.size(), 1u);
  // The owner and the twenty cashiers of the crash, the archive whole by itself in the rollback journal.
  const std::string archive = (dir() / archives[0]).string();
  EXPECT_EQ(users(archive), "21");
  EXPECT_EQ(test::query_text(archive, "PRAGMA journal_mode"), "delete");
  EXPECT_EQ(test::names_with_prefix(dir(), archives[0]), std::vector<std::string>{archives[0]});
  EXPECT_EQ(test::names_with_prefix(dir(), "varno.db.log-check.").size(), 0u);
  EXPECT_EQ(test::names_with_prefix(dir(), "varno.db-wal.refused-").size(), 0u);
}

TEST_F(RestoreBesideALog, ALogRefusedKeepsTheRestoreWaitingAndSaysSo) {
  struct Case {
    const char* name;
    const char* found;  // the refusal's first words ({0}: the database)
    bool set_aside;     // the log was set aside, so the next start installs the restore
  };
  const Case cases[] = {
      {"another shop's log, found by the check in the archive", "Журнал {0}-wal записан не для базы {0}", true},
      {"a record that cannot be written, refused before any check", "Файл {0}-wal-id нельзя записать", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp_ / "xdg");
    {
      test::ScriptedApp app;
      stop(start(app));
    }
    // Another shop's log beside the cleanly closed file, its record gone: only the check tells it apart.
    const std::string other = (tmp_ / ("other-" + new_ulid() + ".db")).string();
    auto other_pool = db::init_database(other);
    add_users(*other_pool, 0, 30);
    test::write_file(db() + "-wal", test::file_bytes(other + "-wal"));
    other_pool->close_and_wait();
    fs::remove(db() + "-wal-id");
    if (!c.set_aside) fs::create_directory(db() + "-wal-id");
    test::make_database(pending(), "restored");
    const std::string file_before = test::file_bytes(db());

    test::ScriptedApp app;
    EXPECT_FALSE(start(app));
    ASSERT_EQ(app.scripted_dialogs.shown.size(), 1u);
    const std::string& text = app.scripted_dialogs.shown[0].text;
    EXPECT_NE(text.find(fmt::format(fmt::runtime(c.found), db())), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(fmt::format(
        " Поэтому назначенное восстановление из резервной копии не выполнено: файл {} оставлен на месте, и Varno "
        "установит его при следующем запуске, который откроет базу.",
        pending())))
        << text;
    // Nothing of the restore was done: no archive, the pending file in place, the old file's bytes kept.
    EXPECT_TRUE(fs::exists(pending()));
    EXPECT_EQ(test::file_bytes(db()), file_before);
    EXPECT_EQ(test::names_with_prefix(dir(), "varno.db.pre_restore.").size(), 0u);
    EXPECT_EQ(test::names_with_prefix(dir(), "varno.db.restore.failed.").size(), 0u);
    EXPECT_EQ(test::names_with_prefix(dir(), "varno.db-wal.refused-").size(), c.set_aside ? 1u : 0u);
    if (!c.set_aside) continue;

    // The log set aside, the next start installs the restore, archiving the old file without it.
    test::ScriptedApp again;
    auto state = start(again);
    ASSERT_TRUE(state);
    stop(state);
    EXPECT_TRUE(again.scripted_dialogs.shown.empty());
    EXPECT_EQ(test::query_text(db(), "SELECT name FROM users"), "restored");
    EXPECT_FALSE(fs::exists(pending()));
    const auto archives = test::names_with_prefix(dir(), "varno.db.pre_restore.");
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(users((dir() / archives[0]).string()), "1");
  }
}

}  // namespace
}  // namespace varno
