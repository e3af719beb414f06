// Files in the data folder that are not what they look like, met at start: a write-ahead log that is not
// the database's own (another shop's, or an older one of the same file put back) and an emptied database
// beside its backups. Each is refused in the start-up failure dialog before anything opens the file, and
// every file is left as it was; a crash's own log and a truly new folder still start.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include <fmt/format.h>

#include "app/command_table.h"
#include "app/startup.h"
#include "core/log.h"
#include "db/wal_guard.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDialogText =
    "Не удалось открыть Varno.\nПроверьте доступ к папке данных и свободное место на диске.\n\nInternal error: ";

class FilesThatLie : public ::testing::Test {
 protected:
  fs::path dir() const { return tmp_ / "xdg" / "data" / "kz.varno.pos"; }
  std::string db() const { return (dir() / "varno.db").string(); }

  // One start; answers its AppState (pool still open) or null.
  std::shared_ptr<AppState> start(test::ScriptedApp& app) { return test::start_under(tmp_.path(), app); }
  // Ends a start's hourly backup task (after the check it may be in) and closes its pool, as the program
  // does when its window closes.
  static void stop(const std::shared_ptr<AppState>& state) {
    std::unique_lock held(*state->backup_lock);
    state->pool->close_and_wait();
  }
  // Every file of the data folder with its bytes (but SQLite's shared memory, which holds no data).
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir()))
      if (!e.path().string().ends_with("-shm")) out[e.path().filename().string()] = test::file_bytes(e.path());
    return out;
  }
  // A start that must be refused with the failure dialog: answers the dialog's sentence after its fixed
  // part, and checks that the start changed no file.
  std::string refused_start() {
    const auto before = folder();
    test::ScriptedApp app;
    EXPECT_FALSE(start(app));
    EXPECT_EQ(folder(), before);
    EXPECT_EQ(app.exit_code, 1);
    if (app.scripted_dialogs.shown.size() != 1) {
      ADD_FAILURE() << "no single dialog";
      return "";
    }
    EXPECT_EQ(app.scripted_dialogs.shown[0].title, "Varno — ошибка запуска");
    const std::string& text = app.scripted_dialogs.shown[0].text;
    EXPECT_TRUE(text.starts_with(kDialogText)) << text;
    return text.substr(std::min(text.size(), kDialogText.size()));
  }

  static void add_users(db::Pool& pool, int from, int to) {
    auto conn = pool.acquire();
    for (int i = from; i < to; ++i)
      conn->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, ?, 'cashier', '')",
                    fmt::format("01J00000000000000000USER{:02d}", i), fmt::format("Кассир {}", i));
  }
  std::string users() const { return test::query_text(db(), "SELECT COUNT(*) FROM users"); }

  test::TempDir tmp_;
  log::Capture cap_;
};

TEST_F(FilesThatLie, ALogThatIsNotTheDatabasesOwnIsRefusedBeforeTheFileIsOpened) {
  const std::string wal = db() + "-wal";
  const std::string refusal = fmt::format(
      "Журнал {} не принадлежит базе {}: он записан для другой базы или это её старый журнал. Varno не применяет "
      "его, чтобы не испортить данные; база и журнал оставлены как есть. Если журнал положен сюда по ошибке, "
      "закройте Varno и уберите его из папки данных.",
      wal, db());
  {
    SCOPED_TRACE("another shop's log beside a cleanly closed file");
    test::ScriptedApp app;
    stop(start(app));
    ASSERT_FALSE(fs::exists(wal));
    // The other shop's program is still running: its log holds its latest sales.
    const std::string other = (tmp_ / "other.db").string();
    auto pool = db::init_database(other);
    add_users(*pool, 0, 30);
    fs::copy_file(other + "-wal", wal);
    pool->close_and_wait();
    EXPECT_EQ(refused_start(), refusal);
    fs::remove(wal);
    EXPECT_EQ(users(), "1");
  }
  {
    SCOPED_TRACE("a log of the same file put back after the file went on without it");
    test::ScriptedApp app;
    auto state = start(app);
    add_users(*state->pool, 0, 10);
    const std::string stale = test::file_bytes(wal);
    add_users(*state->pool, 10, 20);
    stop(state);
    test::write_file(wal, stale);
    EXPECT_EQ(refused_start(), refusal);
    fs::remove(wal);
    EXPECT_EQ(users(), "21");
  }
}

TEST_F(FilesThatLie, ACrashsOwnLogIsReplayedAndAnOlderPartOfItIsNot) {
  const std::string wal = db() + "-wal";
  test::ScriptedApp app;
  auto first = start(app);
  add_users(*first->pool, 0, 10);
  const std::string early_log = test::file_bytes(wal);
  add_users(*first->pool, 10, 20);
  // What a kill at this moment leaves on disk: the file, its log, and the log's record.
  std::unique_lock held(*first->backup_lock);
  const auto crash = folder();
  first->pool->close_and_wait();
  held.unlock();
  for (const auto& [name, bytes] : crash) test::write_file(dir() / name, bytes);
  fs::remove(db() + "-shm");

  // The log as the crash left it, but cut back to what it held earlier: sales answered after that would
  // vanish, so it is refused.
  test::write_file(wal, early_log);
  EXPECT_FALSE(refused_start().empty());

  test::write_file(wal, crash.at("varno.db-wal"));
  test::ScriptedApp again;
  auto state = start(again);
  ASSERT_TRUE(state);
  EXPECT_TRUE(again.scripted_dialogs.shown.empty());
  stop(state);
  EXPECT_EQ(users(), "21");
  EXPECT_EQ(test::query_text(db(), "PRAGMA integrity_check"), "ok");
}

TEST_F(FilesThatLie, AnEmptiedDatabaseIsNotAFirstLaunch) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // beside an empty varno.db
    std::string newest;                                      // as the dialog names it; "" for a first launch
  };
  const std::string daily = (dir() / "varno_backup_2024-06-01.db").string();
  const Case cases[] = {
      {"daily backups",
       {{"varno_backup_2024-05-31.db", "old"}, {"varno_backup_2024-06-01.db", "new"}},
       daily + " (2024-06-01)"},
      {"only the last-backup record",
       {{"varno_last_backup.txt", "2024-06-02\n/media/usb/hand.db\n"}},
       "/media/usb/hand.db (2024-06-02)"},
      {"a daily backup newer than the record",
       {{"varno_last_backup.txt", "2024-05-30\n/media/usb/hand.db\n"}, {"varno_backup_2024-06-01.db", "new"}},
       daily + " (2024-06-01)"},
      {"nothing beside it", {{"varno_backup_2024-06-01.db.01J00000000000000000000000.tmp", ""}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp_ / "xdg");
    fs::create_directories(dir());
    test::write_file(db(), "");
    for (const auto& [name, bytes] : c.files) test::write_file(dir() / name, bytes);
    if (c.newest.empty()) {
      test::ScriptedApp app;
      auto state = start(app);
      ASSERT_TRUE(state);
      stop(state);
      EXPECT_EQ(users(), "1");
      continue;
    }
    EXPECT_EQ(refused_start(),
              fmt::format("Файл базы {0} пуст, но рядом есть резервные копии: это не первый запуск, и Varno ничего "
                          "не меняет. Последняя копия: {1}. Чтобы восстановить её, закройте Varno, удалите пустой "
                          "файл {0} (и {0}-wal, {0}-shm, если они есть) и скопируйте на его место эту копию под "
                          "именем varno.db.",
                          db(), c.newest));
  }
  // A truly new folder is a first launch.
  fs::remove_all(tmp_ / "xdg");
  test::ScriptedApp app;
  auto state = start(app);
  ASSERT_TRUE(state);
  stop(state);
  EXPECT_TRUE(cap_.has("service::seed_default_owner — first launch detected, seeding owner without PIN"));
}

}  // namespace
}  // namespace varno
