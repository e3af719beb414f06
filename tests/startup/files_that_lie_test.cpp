// Files in the data folder that are not what they look like, met at start: a write-ahead log that is not
// the database's own (another shop's, or an older one of the same file put back) and an emptied database
// beside its backups. Each is refused in the start-up failure dialog before anything opens the file, every
// file keeps its bytes, and a refused log is set aside by the program under a name of its own. A crash's
// own log starts, whatever happened to its record, through links, beside another program writing the
// same file, or cut by a power cut; so does a truly new folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <regex>

#include <fmt/format.h>

#include "app/command_table.h"
#include "app/startup.h"
#include "core/log.h"
#include "core/ulid.h"
#include "db/wal_guard.h"
#include "db/wal_reader.h"
#include "db/wal_record.h"
#include "startup/folder_start.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDialogText = test::kStartFailedDialog;

class FilesThatLie : public test::FolderStart {
 protected:
  // Every file of the data folder with its bytes (but SQLite's shared memory, which holds no data).
  std::map<std::string, std::string> folder() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir()))
      if (e.path().filename().string().find("-shm") == std::string::npos)
        out[e.path().filename().string()] = e.is_directory() ? "(a folder)" : test::file_bytes(e.path());
    return out;
  }
  // A start that must be refused with the failure dialog: answers the dialog's sentence after its fixed
  // part, and checks that the start changed no file's bytes. With `sets_aside`, the log (and the shared
  // memory beside it) then lie under a name of their own, "varno.db-wal.refused-" and the local date,
  // kept in aside_; without, every name stays.
  std::string refused_start(bool sets_aside = true) {
    auto before = folder();
    const bool had_shm = fs::exists(db() + "-shm");
    test::ScriptedApp app;
    EXPECT_FALSE(start(app));
    const auto after = folder();
    aside_.clear();
    if (sets_aside) {
      for (const auto& [name, bytes] : after)
        if (!before.contains(name) && name.starts_with("varno.db-wal.refused-")) aside_ = name;
      EXPECT_TRUE(std::regex_match(aside_, std::regex(R"(varno\.db-wal\.refused-\d{4}-\d{2}-\d{2}(-\d+)?)"))) << aside_;
      before[aside_] = before["varno.db-wal"];
      before.erase("varno.db-wal");
      EXPECT_FALSE(fs::exists(db() + "-shm"));
      const std::string shm_aside = "varno.db-shm" + aside_.substr(std::string("varno.db-wal").size());
      EXPECT_EQ(fs::exists(dir() / shm_aside), had_shm);
      if (had_shm) aside_shm_ = shm_aside;
    }
    EXPECT_EQ(after, before);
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
  // Sales of 100 in a shift of the owner's, each in a commit of its own.
  static void add_sales(db::Pool& pool, int from, int to) {
    auto conn = pool.acquire();
    conn->execute(
        "INSERT OR IGNORE INTO shifts (id, user_id) SELECT '01J000000000000000000SHIFT', id FROM users "
        "WHERE role = 'owner' LIMIT 1");
    for (int i = from; i < to; ++i)
      conn->execute("INSERT INTO sales (id, shift_id, total) VALUES (?, '01J000000000000000000SHIFT', '100')",
                    fmt::format("01J0000000000000000SALE{:03d}", i));
  }

  // Puts files back as they were (SQLite's shared memory gone, as after a restart of the machine).
  void put_back(const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) test::write_file(dir() / name, bytes);
    fs::remove(db() + "-shm");
  }
  // What a kill leaves on disk after a start that added `cashiers` users, each in a commit of its own: the
  // file, its log and the log's record. Answers those files, and leaves them in the folder.
  std::map<std::string, std::string> crash_after(int cashiers) {
    test::ScriptedApp app;
    auto state = start(app);
    add_users(*state->pool, 0, cashiers);
    std::unique_lock held(*state->backup_lock);
    auto crash = folder();
    state->pool->close_and_wait();
    held.unlock();
    put_back(crash);
    return crash;
  }
  // The log of another shop's program that is still running: its own file's latest rows.
  std::string another_shops_log() {
    const std::string other = (tmp_ / ("other-" + new_ulid() + ".db")).string();
    auto pool = db::init_database(other);
    add_users(*pool, 0, 30);
    std::string bytes = test::file_bytes(other + "-wal");
    pool->close_and_wait();
    return bytes;
  }
  // The dialog's sentence for a refused log set aside.
  std::string set_aside_sentence(const std::string& found) const {
    std::string where = (dir() / aside_).string();
    if (!aside_shm_.empty()) where += " и " + (dir() / aside_shm_).string();
    return fmt::format(
        "{} Varno не применил его и отложил рядом с базой: {}. База не изменена и при следующем запуске откроется "
        "без этого журнала.",
        found, where);
  }
  // A refused start whose log was set aside, with the dialog's sentence for what was `found`.
  void expect_refused_and_set_aside(const std::string& found) {
    const std::string text = refused_start();
    EXPECT_EQ(text, set_aside_sentence(found));
  }
  std::string older_log() const {
    return fmt::format(
        "Журнал {0}-wal старше самой базы {0}: это её прежний журнал, и его применение стёрло бы более поздние записи.",
        db());
  }
  std::string sales_lost_log() const {
    return fmt::format(
        "Журнал {0}-wal не подходит к базе {0}: с ним из базы пропали бы продажи, которые в ней есть (так бывает с её "
        "прежним журналом).",
        db());
  }
  std::string foreign_log() const {
    return fmt::format(
        "Журнал {0}-wal записан не для базы {0}: он от другого файла, и его применение испортило бы данные.", db());
  }

  std::string aside_, aside_shm_;
  log::Capture cap_;
};

TEST_F(FilesThatLie, ALogThatIsNotTheDatabasesOwnIsRefusedBeforeTheFileIsOpened) {
  const std::string wal = db() + "-wal";
  {
    SCOPED_TRACE("another shop's log beside a cleanly closed file");
    test::ScriptedApp app;
    stop(start(app));
    ASSERT_FALSE(fs::exists(wal));
    test::write_file(wal, another_shops_log());
    test::write_file(db() + "-shm", "its shared memory");
    expect_refused_and_set_aside(foreign_log());
    aside_shm_.clear();
    EXPECT_EQ(users(), "1");
  }
  {
    SCOPED_TRACE("another shop's log beside a crashed file");
    crash_after(5);
    test::write_file(wal, another_shops_log());
    expect_refused_and_set_aside(foreign_log());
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
    expect_refused_and_set_aside(older_log());
    // Each refused log keeps a name of its own, however many were set aside that day.
    EXPECT_EQ(test::names_with_prefix(dir(), "varno.db-wal.refused-").size(), 3u);
    // The next start opens the file without it, every row there.
    test::ScriptedApp again;
    stop(start(again));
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
  put_back(crash);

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

TEST_F(FilesThatLie, ALogWithoutARecordIsReplayedOnlyWhenACopyShowsItSound) {
  const std::string record = db() + "-wal-id";
  struct Damage {
    const char* name;
    std::optional<std::size_t> keep;  // bytes of the record kept; nullopt: deleted
  };
  const Damage damages[] = {{"deleted", std::nullopt}, {"cut to 0 bytes", 0}, {"cut to 10", 10}, {"cut to 35", 35}};
  for (const auto& d : damages) {
    SCOPED_TRACE(d.name);
    fs::remove_all(tmp_ / "xdg");
    auto damage = [&] {
      if (!d.keep) return fs::remove(record);
      test::write_file(record, test::file_bytes(record).substr(0, *d.keep));
      return true;
    };
    {
      SCOPED_TRACE("the file's own log, from a crash");
      const auto crash = crash_after(20);
      ASSERT_TRUE(crash.contains("varno.db-wal"));
      damage();
      cap_.clear();
      test::ScriptedApp app;
      auto state = start(app);
      ASSERT_TRUE(state);
      EXPECT_TRUE(cap_.has("write-ahead log found sound in a copy and replayed"));
      EXPECT_EQ(test::names_with_prefix(dir(), "varno.db.log-check.").size(), 0u);
      stop(state);
      EXPECT_EQ(users(), "21");
      EXPECT_EQ(test::query_text(db(), "PRAGMA integrity_check"), "ok");
    }
    {
      SCOPED_TRACE("another shop's log beside the cleanly closed file");
      test::write_file(db() + "-wal", another_shops_log());
      damage();
      expect_refused_and_set_aside(foreign_log());
      EXPECT_EQ(users(), "21");
    }
    {
      SCOPED_TRACE("the file's own log of earlier rows");
      test::ScriptedApp app;
      auto state = start(app);
      add_sales(*state->pool, 0, 10);
      const std::string early = test::file_bytes(db() + "-wal");
      add_sales(*state->pool, 10, 40);
      // Copied back into the file before the crash, as the program's checkpoint does; wholly, so the
      // early log put back would take rows from the file. A reader of the program's own (a start-up
      // build, the checkpointer) can hold a passive copy short of the log's end, and the early log would
      // then change nothing that counts: the copy is asked again until it reaches the end.
      wait_for_kept_totals();
      {
        auto conn = state->pool->acquire();
        std::string frames, copied;
        for (int attempt = 0; attempt < 200 && (frames.empty() || frames != copied); ++attempt) {
          if (attempt > 0) ::usleep(25000);
          auto st = conn->prepare("PRAGMA wal_checkpoint(PASSIVE)");
          ASSERT_TRUE(st.step());
          frames = st.text(1);
          copied = st.text(2);
        }
        ASSERT_EQ(frames, copied) << "the checkpoint stopped short of the log's end";
      }
      std::unique_lock held(*state->backup_lock);
      auto crash = folder();
      state->pool->close_and_wait();
      held.unlock();
      crash["varno.db-wal"] = early;
      put_back(crash);
      damage();
      // Without its record it cannot be told from another file's, but it is not called one.
      expect_refused_and_set_aside(sales_lost_log());
      EXPECT_EQ(users(), "21");
      EXPECT_EQ(test::query_text(db(), "SELECT COUNT(*) FROM sales"), "40");
    }
  }
}

TEST_F(FilesThatLie, ThroughALinkTheGuardFollowsTheFileItself) {
  struct Case {
    const char* name;
    std::function<void()> link;
  };
  const fs::path elsewhere = tmp_ / "elsewhere";
  const Case cases[] = {
      {"the database a link to a file elsewhere",
       [&] {
         fs::create_directories(dir());
         fs::create_directories(elsewhere);
         db::init_database((elsewhere / "shop.db").string())->close_and_wait();
         fs::create_symlink(elsewhere / "shop.db", db());
       }},
      {"the data folder a link",
       [&] {
         fs::create_directories(elsewhere);
         fs::create_directories(dir().parent_path());
         fs::create_directory_symlink(elsewhere, dir());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp_ / "xdg");
    fs::remove_all(elsewhere);
    c.link();
    // A crash's log, beside the file itself, is replayed whole, as the record names it.
    test::ScriptedApp app;
    auto state = start(app);
    ASSERT_TRUE(state);
    const std::string real = fs::canonical(db()).string();
    ASSERT_TRUE(real.starts_with(fs::canonical(elsewhere).string())) << real;
    add_users(*state->pool, 0, 20);
    std::unique_lock held(*state->backup_lock);
    std::map<std::string, std::string> crash;
    for (const char* suffix : {"", "-wal", "-wal-id"}) crash[real + suffix] = test::file_bytes(real + suffix);
    state->pool->close_and_wait();
    held.unlock();
    for (const auto& [path, bytes] : crash) test::write_file(path, bytes);
    fs::remove(real + "-shm");
    cap_.clear();
    test::ScriptedApp again;
    auto restarted = start(again);
    ASSERT_TRUE(restarted);
    EXPECT_FALSE(cap_.has("write-ahead log checked in a copy before it is replayed"));
    stop(restarted);
    EXPECT_EQ(users(), "21");
    // Another shop's log beside the file itself is refused, and set aside there.
    test::write_file(real + "-wal", another_shops_log());
    test::ScriptedApp refused;
    EXPECT_FALSE(start(refused));
    EXPECT_FALSE(fs::exists(real + "-wal"));
    EXPECT_EQ(test::names_with_prefix(fs::path(real).parent_path(), "shop.db-wal.refused-").size() +
                  test::names_with_prefix(fs::path(real).parent_path(), "varno.db-wal.refused-").size(),
              1u);
    EXPECT_EQ(users(), "21");
  }
}

TEST_F(FilesThatLie, WhatAPowerCutLeavesIsReplayedAsSqliteWould) {
  using db::wal::Record;
  const std::string wal = db() + "-wal", record = db() + "-wal-id";
  const auto crash = crash_after(20);
  Record named;
  ASSERT_EQ(db::wal::read_record_file(record, named), db::wal::RecordRead::Read);
  const auto facts = db::wal::read_log(wal);
  ASSERT_EQ(named.id, facts.id);
  ASSERT_EQ(named.frames, facts.committed);
  auto with_record = [&](Record r) {
    fs::remove(record);
    db::wal::RecordWriter(record).name(r);
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* users;  // after the start: the last commit lost at most
  };
  const std::string& log = crash.at("varno.db-wal");
  const std::size_t ends = 32 + std::size_t(facts.committed) * (24 + facts.page_size);
  const Case cases[] = {
      {"the last commit's frame cut by 1 byte", [&] { test::write_file(wal, log.substr(0, ends - 1)); }, "20"},
      {"cut by 100 bytes", [&] { test::write_file(wal, log.substr(0, ends - 100)); }, "20"},
      {"cut by 4096 bytes", [&] { test::write_file(wal, log.substr(0, ends - 4096)); }, "20"},
      {"the record a frame ahead of the log",
       [&] {
         Record r = named;
         ++r.frames;
         with_record(r);
       },
       "21"},
      {"the record of the log before the present one",
       [&] {
         Record r = named;
         r.id = {named.id.ckpt - 1, named.id.salt1 - 1, named.id.salt2 ^ 0x5a5a5a5au};
         r.frames = r.previous = 3;
         with_record(r);
       },
       "21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put_back(crash);
    c.make();
    test::ScriptedApp app;
    auto state = start(app);
    ASSERT_TRUE(state);
    EXPECT_TRUE(app.scripted_dialogs.shown.empty());
    stop(state);
    EXPECT_EQ(users(), c.users);
    EXPECT_EQ(test::query_text(db(), "PRAGMA integrity_check"), "ok");
  }
  // Where the record counted more commits than a power cut takes, the log is an older one put back.
  put_back(crash);
  Record ahead = named;
  ahead.previous = named.frames + 10;
  ahead.frames = named.frames + 12;
  with_record(ahead);
  expect_refused_and_set_aside(older_log());
}

TEST_F(FilesThatLie, ARecordThatCannotBeWrittenStopsTheStartWritingNothing) {
  test::ScriptedApp app;
  stop(start(app));
  const std::string record = db() + "-wal-id";
  fs::remove(record);
  fs::create_directory(record);
  const std::string sentence = refused_start(/*sets_aside=*/false);
  EXPECT_TRUE(sentence.starts_with(fmt::format("Файл {} нельзя записать (", record))) << sentence;
  EXPECT_TRUE(
      sentence.ends_with("В нём Varno отмечает, какой журнал принадлежит базе, и без него не может сохранять "
                         "продажи. Проверьте права на этот файл и запустите Varno снова."))
      << sentence;
}

// Another program on the file (an owner's script, through Python's sqlite3): it runs the script given,
// says "ready" and holds its connection until its input closes or it is killed.
class OutsideProgram {
 public:
  OutsideProgram(const std::string& db, const std::string& script) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      const std::string program = "import sqlite3, sys\nc = sqlite3.connect(sys.argv[1], isolation_level=None)\n" +
                                  script + "\nprint('ready', flush=True)\nsys.stdin.read()\n";
      execlp("python3", "python3", "-c", program.c_str(), db.c_str(), nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];  // open until it ends: a write to a closed pipe would end it
    char buf[6] = {};
    EXPECT_EQ(read(output_, buf, 5), 5);
    EXPECT_STREQ(buf, "ready");
  }
  ~OutsideProgram() { end(SIGKILL); }
  void end(int signal) {
    if (pid_ <= 0) return;
    if (signal) kill(pid_, signal);
    close(input_);
    waitpid(pid_, nullptr, 0);
    close(output_);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int input_ = -1, output_ = -1;
};

TEST_F(FilesThatLie, AnotherProgramsLogOfThisFileIsNeverRefused) {
  constexpr const char* kInsert = "c.execute(\"INSERT INTO units (id, name) VALUES ('OUTSIDE', 'снаружи')\")";
  auto outside_rows = [&] { return test::query_text(db(), "SELECT COUNT(*) FROM units WHERE name = 'снаружи'"); };
  {
    SCOPED_TRACE("it holds the file open with a read transaction while Varno starts");
    crash_after(5);
    OutsideProgram outside(db(),
                           std::string(kInsert) + "\nc.execute('BEGIN')\nc.execute('SELECT 1 FROM units').fetchall()");
    test::ScriptedApp app;
    auto state = start(app);
    ASSERT_TRUE(state);
    EXPECT_TRUE(app.scripted_dialogs.shown.empty());
    EXPECT_EQ(state->pool->acquire()->prepare("SELECT COUNT(*) FROM units WHERE name = 'снаружи'").step(), true);
    stop(state);
    outside.end(0);
    EXPECT_EQ(outside_rows(), "1");
    EXPECT_EQ(users(), "6");
  }
  {
    SCOPED_TRACE("a pending restore while it holds the file is refused as busy, nothing archived");
    test::make_database(db() + ".restore", "restored");
    OutsideProgram outside(db(), "c.execute('BEGIN')\nc.execute('SELECT 1 FROM units').fetchall()");
    test::ScriptedApp app;
    auto state = start(app);
    ASSERT_TRUE(state);
    ASSERT_EQ(app.scripted_dialogs.shown.size(), 1u);
    EXPECT_EQ(app.scripted_dialogs.shown[0].title, "Varno — восстановление");
    EXPECT_TRUE(app.scripted_dialogs.shown[0].text.ends_with("База данных занята. Повторите попытку."))
        << app.scripted_dialogs.shown[0].text;
    stop(state);
    outside.end(0);
    EXPECT_EQ(test::names_with_prefix(dir(), "varno.db.restore.failed.").size(), 1u);
    EXPECT_TRUE(test::names_with_prefix(dir(), "varno.db.pre_restore.").empty());
    EXPECT_EQ(users(), "6");
  }
  {
    SCOPED_TRACE("killed after its own commit on the cleanly closed file");
    OutsideProgram outside(db(), "c.execute(\"DELETE FROM units WHERE name = 'снаружи'\")\n" + std::string(kInsert) +
                                     "\nc.execute(\"INSERT INTO units (id, name) VALUES ('OUTSIDE2', 'снаружи 2')\")");
    outside.end(SIGKILL);
    ASSERT_TRUE(fs::exists(db() + "-wal"));
    fs::remove(db() + "-shm");
    test::ScriptedApp app;
    auto state = start(app);
    ASSERT_TRUE(state);
    EXPECT_TRUE(app.scripted_dialogs.shown.empty());
    stop(state);
    EXPECT_EQ(test::query_text(db(), "SELECT COUNT(*) FROM units WHERE name LIKE 'снаружи%'"), "2");
  }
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
    EXPECT_EQ(refused_start(/*sets_aside=*/false),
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
