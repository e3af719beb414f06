// The data folder's own files: temporary snapshots left by a killed backup or restore are removed at start
// and after a backup (nothing of a near name is), a failed backup leaves no temporary file, and under the
// usual umask everything that holds PIN hashes is readable by its owner only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/command_table.h"
#include "app/startup.h"
#include "core/app_info.h"
#include "core/log.h"
#include "modules/backup/restore_at_start.h"
#include "modules/backup/service.h"
#include "modules/backup/snapshot.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUlid = "01J0ABCDEFGHJKMNPQRSTVWXYZ";
constexpr const char* kOtherUlid = "7ZZZZZZZZZZZZZZZZZZZZZZZZZ";

std::string with_ulid(std::string text, const std::string& ulid = kUlid) {
  text.replace(text.find("{U}"), 3, ulid);
  return text;
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override { old_umask_ = ::umask(022); }
  void TearDown() override { ::umask(old_umask_); }

  fs::path data_dir() const { return tmp_ / "xdg" / "data" / std::string(kAppIdentifier); }
  std::string db() const { return (data_dir() / "varno.db").string(); }

  // One start through the setup hook, then with its backup lock held: the hourly task's first check has
  // ended or waits until stop(), so nothing but the test touches the folder meanwhile.
  std::shared_ptr<AppState> start() {
    dispatcher_ = std::make_unique<Dispatcher>(command_registry());
    setup_hook(app_, *dispatcher_, DataDirSources{(tmp_ / "xdg" / "data").string(), (tmp_ / "home").string()});
    state_ = dispatcher_->app_state();
    if (state_) held_ = std::unique_lock(*state_->backup_lock);
    return state_;
  }
  // The database and the log and shared memory an open pool keeps beside it.
  void expect_open_database_private() const {
    for (const char* name : {"varno.db", "varno.db-wal", "varno.db-shm"})
      EXPECT_EQ(mode_of(data_dir() / name), 0600u) << name;
  }
  // Closes the pool; the hourly task then ends at its check.
  void stop() {
    state_->pool->close();
    held_.unlock();
  }

  test::TempDir tmp_;
  test::ScriptedApp app_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<AppState> state_;
  std::unique_lock<TaskLock> held_;
  log::Capture cap_;
  mode_t old_umask_ = 0;
};

struct NameCase {
  const char* why;
  std::string name;
};

TEST_F(DataFiles, SnapshotsLeftByAKilledRunAreRemovedAtStartAndNothingElse) {
  const NameCase removed[] = {
      {"daily backup's snapshot", with_ulid("varno_backup_2024-06-01.db.{U}.tmp")},
      {"its rollback journal", with_ulid("varno_backup_2024-06-01.db.{U}.tmp-journal")},
      {"restore's copy", with_ulid("varno.db.restore.{U}.tmp")},
      {"its rollback journal", with_ulid("varno.db.restore.{U}.tmp-journal")},
      {"its log while it was checked", with_ulid("varno.db.restore.{U}.tmp-wal")},
      {"its shared memory", with_ulid("varno.db.restore.{U}.tmp-shm")},
      {"a journal whose snapshot is gone", with_ulid("varno_backup_2024-06-02.db.{U}.tmp-journal", kOtherUlid)},
      {"a last-backup record's rewrite", with_ulid("varno_last_backup.txt.{U}.tmp")},
  };
  const NameCase kept[] = {
      {"the daily backup itself", "varno_backup_2024-06-01.db"},
      {"a ULID one short", with_ulid("varno_backup_2024-06-01.db.{U}.tmp", std::string(kUlid).substr(1))},
      {"a ULID one long", with_ulid("varno_backup_2024-06-01.db.{U}.tmp", std::string(kUlid) + "0")},
      {"a lower-case ULID", with_ulid("varno_backup_2024-06-01.db.{U}.tmp", "01j0abcdefghjkmnpqrstvwxyz")},
      {"a letter Crockford leaves out", with_ulid("varno.db.restore.{U}.tmp", "01J0ABCDEFGHJKMNPQRSTVWXYU")},
      {"a ULID over 128 bits", with_ulid("varno.db.restore.{U}.tmp", "8ZZZZZZZZZZZZZZZZZZZZZZZZZ")},
      {"a date of another shape", with_ulid("varno_backup_2024-6-01.db.{U}.tmp")},
      {"a hand-made backup's snapshot", with_ulid("varno_backup.db.{U}.tmp")},
      {"another database's restore", with_ulid("other.db.restore.{U}.tmp")},
      {"something after .tmp", with_ulid("varno.db.restore.{U}.tmp.bak")},
      {"a longer extension", with_ulid("varno.db.restore.{U}.tmpx")},
      {"something after the journal", with_ulid("varno.db.restore.{U}.tmp-journal.old")},
      {"a set-aside restore", with_ulid("varno.db.restore.failed.{U}")},
      {"a replaced database", with_ulid("varno.db.pre_restore.{U}.db")},
      {"a file of the owner's", "notes.tmp"},
      {"the last-backup record", "varno_last_backup.txt"},
  };
  fs::create_directories(data_dir());
  for (const auto& c : removed) test::write_file(data_dir() / c.name, "half a snapshot");
  for (const auto& c : kept) test::write_file(data_dir() / c.name, "kept");
  // The private folder a killed snapshot leaves, with its file and journal, goes; one that holds a file of
  // another name is no folder of ours and stays whole.
  const std::string left_folder = with_ulid("varno_backup_2024-06-05.db.{U}.tmp");
  fs::create_directory(data_dir() / left_folder);
  test::write_file(data_dir() / left_folder / "varno_backup_2024-06-05.db", "half a snapshot");
  test::write_file(data_dir() / left_folder / "varno_backup_2024-06-05.db-journal", "its journal");
  const std::string folder_name = with_ulid("varno.db.restore.{U}.tmp", "01J0ZZZZZZZZZZZZZZZZZZZZZZ");
  fs::create_directory(data_dir() / folder_name);
  test::write_file(data_dir() / folder_name / "notes.txt", "kept");
  // Of the right name but no file of ours: a link (whose target must survive too).
  const std::string link_name = with_ulid("varno_backup_2024-06-03.db.{U}.tmp");
  test::write_file(tmp_ / "elsewhere.db", "not ours");
  fs::create_symlink(tmp_ / "elsewhere.db", data_dir() / link_name);
  // A snapshot in progress in another process holds its file locked, and keeps its journal with it.
  const std::string running = with_ulid("varno_backup_2024-06-04.db.{U}.tmp");
  test::write_file(data_dir() / running, "being written");
  test::write_file(data_dir() / (running + "-journal"), "being written");
  int holder = ::open((data_dir() / running).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_SH), 0);
  // And one in its private folder holds the folder locked.
  const std::string running_folder = with_ulid("varno.db.restore.{U}.tmp", "01J0YYYYYYYYYYYYYYYYYYYYYY");
  fs::create_directory(data_dir() / running_folder);
  test::write_file(data_dir() / running_folder / "varno.db.restore", "being written");
  int folder_holder = ::open((data_dir() / running_folder).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(folder_holder, LOCK_SH), 0);

  ASSERT_TRUE(start());
  stop();
  ::close(holder);
  ::close(folder_holder);

  for (const auto& c : removed) EXPECT_FALSE(fs::exists(data_dir() / c.name)) << c.why << ": " << c.name;
  for (const auto& c : kept) EXPECT_TRUE(fs::exists(data_dir() / c.name)) << c.why << ": " << c.name;
  EXPECT_FALSE(fs::exists(data_dir() / left_folder));
  EXPECT_EQ(test::file_bytes(data_dir() / folder_name / "notes.txt"), "kept");
  EXPECT_TRUE(fs::is_symlink(data_dir() / link_name));
  EXPECT_EQ(test::file_bytes(tmp_ / "elsewhere.db"), "not ours");
  EXPECT_TRUE(fs::exists(data_dir() / running));
  EXPECT_TRUE(fs::exists(data_dir() / (running + "-journal")));
  EXPECT_TRUE(fs::exists(data_dir() / running_folder / "varno.db.restore"));
  auto logged = cap_.find("[FIX:backup] removed a snapshot left by an interrupted run");
  ASSERT_EQ(logged.size(), std::size(removed) + 1);
}

TEST_F(DataFiles, ASuccessfulBackupRemovesLeftoversAndAFailedOneItsOwnFile) {
  auto state = start();
  ASSERT_TRUE(state);
  const std::string leftover = with_ulid("varno_backup_2024-06-01.db.{U}.tmp");
  test::write_file(data_dir() / leftover, "half a snapshot");
  test::write_file(data_dir() / (leftover + "-journal"), "its journal");

  // A hand-made backup whose target cannot be replaced (a folder with something in it) fails at the rename.
  const fs::path chosen = tmp_ / "usb";
  fs::create_directories(chosen / "backup.db" / "inside");
  EXPECT_THROW(backup::create_backup(*state->pool, db(), (chosen / "backup.db").string()), AppError);
  EXPECT_EQ(test::names_with_prefix(chosen, ""), std::vector<std::string>{"backup.db"});
  EXPECT_TRUE(fs::exists(data_dir() / leftover)) << "a failed backup is no moment to tidy up";

  backup::create_backup(*state->pool, db(), (chosen / "good.db").string());
  EXPECT_FALSE(fs::exists(data_dir() / leftover));
  EXPECT_FALSE(fs::exists(data_dir() / (leftover + "-journal")));
  EXPECT_EQ(test::names_with_prefix(chosen, ""), (std::vector<std::string>{"backup.db", "good.db"}));
  stop();
}

TEST_F(DataFiles, UnderUmask022EveryFileThatHoldsPinHashesIsTheOwnersAlone) {
  auto state = start();
  ASSERT_TRUE(state);
  EXPECT_EQ(mode_of(data_dir()), 0700u);
  EXPECT_EQ(mode_of(data_dir().parent_path()), 0755u) << "the user's own folders keep the usual mode";
  expect_open_database_private();

  // The hourly task's first check may have made today's backup already.
  auto daily = backup::check_and_auto_backup(*state->pool, db()).value_or(backup::get_last_backup_info(db()));
  ASSERT_TRUE(daily.last_backup_path);
  EXPECT_EQ(mode_of(*daily.last_backup_path), 0600u);
  EXPECT_EQ(mode_of(data_dir() / "varno_last_backup.txt"), 0600u);

  // A hand-made backup, wherever it goes, also over a file that was readable by all.
  const fs::path chosen = tmp_ / "usb" / "varno_backup.db";
  fs::create_directories(chosen.parent_path());
  test::write_file(chosen, "an old backup");
  fs::permissions(chosen, fs::perms(0644));
  backup::create_backup(*state->pool, db(), chosen.string());
  EXPECT_EQ(mode_of(chosen), 0600u);

  backup::restore_backup(db(), chosen.string());
  EXPECT_EQ(mode_of(db() + ".restore"), 0600u);
  stop();

  state = start();
  ASSERT_TRUE(state);
  auto archives = test::names_with_prefix(data_dir(), "varno.db.pre_restore.");
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(mode_of(data_dir() / archives[0]), 0600u);
  expect_open_database_private();
  stop();
}

TEST_F(DataFiles, AnOlderFolderReadableByAllIsMadePrivateWithTheProgramsOwnFiles) {
  fs::create_directories(data_dir());
  fs::permissions(data_dir(), fs::perms(0755));
  test::make_database(db(), "old");
  const std::string archive = with_ulid("varno.db.pre_restore.{U}.db");
  const std::string set_aside = with_ulid("varno.db.restore.failed.{U}");
  const std::vector<std::string> ours = {"varno.db",
                                         "varno_backup_2024-06-01.db",
                                         "varno_last_backup.txt",
                                         archive,
                                         set_aside,
                                         "varno.db-wal.refused-2024-06-01",
                                         "varno.db-shm.refused-2024-06-01-2"};
  const std::vector<std::string> others = {"notes.txt", "varno_backup.db", "varno_backup_2024-06-01.db.copy"};
  for (const auto& name : ours)
    if (!fs::exists(data_dir() / name)) test::write_file(data_dir() / name, "ours");
  for (const auto& name : others) test::write_file(data_dir() / name, "the owner's");
  for (const auto& name : ours) fs::permissions(data_dir() / name, fs::perms(0644));
  for (const auto& name : others) fs::permissions(data_dir() / name, fs::perms(0644));
  // A file of the program's name that another account owns is not ours to change.
  const fs::path foreign = data_dir() / "varno_backup_2024-05-01.db";
  test::write_file(foreign, "another account's");
  fs::permissions(foreign, fs::perms(0644));
  const bool can_give_away = ::chown(foreign.c_str(), 65534, 65534) == 0;

  ASSERT_TRUE(start());
  stop();
  EXPECT_EQ(mode_of(data_dir()), 0700u);
  for (const auto& name : ours) EXPECT_EQ(mode_of(data_dir() / name), 0600u) << name;
  for (const auto& name : others) EXPECT_EQ(mode_of(data_dir() / name), 0644u) << name;
  if (can_give_away) {
    EXPECT_EQ(mode_of(foreign), 0644u);
  }
}

}  // namespace
}  // namespace varno
