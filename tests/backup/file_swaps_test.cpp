// A backup and a restore keep to the files they opened: what lies at a name is swapped (for a link, a FIFO
// or another file) at the moments a test may act, and the program neither writes through nor waits on what
// was put there, installs only what it wrote and checked, and lets the next backup run at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "backup/backup_fixture.h"
#include "core/app_error.h"
#include "db/sqlite.h"
#include "modules/backup/file_steps.h"
#include "modules/backup/service.h"
#include "modules/backup/snapshot.h"

namespace varno {
namespace {

using backup::FileStep;

struct Swap {
  const char* name;
  std::function<void(const fs::path& at, const fs::path& outside)> put;
};

// What another holder of the folder could put at a name: a link to a file elsewhere, a FIFO, another file.
const Swap kSwaps[] = {
    {"a link", [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); }},
    {"a FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    {"another file", [](const fs::path& at, const fs::path&) { write_file(at, "another file"); }},
};

class FileSwaps : public BackupTest {
 protected:
  void TearDown() override {
    backup::watch_file_steps(nullptr);
    BackupTest::TearDown();
  }
  // At `step`, the file at the step's path is replaced by `swap` (once).
  void swap_at(FileStep step, const Swap& swap) {
    backup::watch_file_steps([this, step, &swap, done = false](FileStep s, const std::string& path) mutable {
      if (s != step || done) return;
      done = true;
      seen_ = path;
      fs::remove(path);
      swap.put(path, outside());
    });
  }
  fs::path outside() const { return dir_->path() / "outside.db"; }
  std::string units(const std::string& file) const {
    auto conn = db::Connection::open(file, false);
    auto st = conn->prepare("SELECT group_concat(id, ',') FROM (SELECT id FROM units ORDER BY id)");
    st.step();
    return st.text(0);
  }
  std::string seen_;
};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST_F(FileSwaps, ABackupsTemporaryFileLivesInAPrivateFolderBesideTheTarget) {
  const fs::path target = dir_->path() / "usb" / "varno_backup.db";
  fs::path folder;
  mode_t folder_mode = 0, file_mode = 0;
  backup::watch_file_steps([&](FileStep s, const std::string& path) {
    if (s != FileStep::TemporaryMade) return;
    folder = fs::path(path).parent_path();
    folder_mode = mode_of(folder);
    file_mode = mode_of(path);
  });
  backup::create_backup(*state_->pool, db_path_, target.string());
  EXPECT_EQ(folder.parent_path(), target.parent_path());
  EXPECT_EQ(folder.filename().string().rfind("varno_backup.db.", 0), 0u) << folder;
  EXPECT_TRUE(S_ISDIR(folder_mode));
  EXPECT_EQ(folder_mode & 07777, 0700u);
  EXPECT_EQ(file_mode & 07777, 0600u);
  EXPECT_EQ(entries(target.parent_path()), std::vector<std::string>{"varno_backup.db"});
}

TEST_F(FileSwaps, ABackupWhoseTemporaryNameWasSwappedIsRefusedAndTheNextOneRunsAtOnce) {
  login_as(owner_);
  const fs::path target = dir_->path() / "varno_backup.db";
  for (FileStep step : {FileStep::TemporaryMade, FileStep::Installing}) {
    for (const auto& swap : kSwaps) {
      SCOPED_TRACE(std::string(swap.name) + (step == FileStep::Installing ? " before the rename" : " once made"));
      write_file(outside(), "");
      write_file(target, "the previous backup");
      swap_at(step, swap);
      app_.scripted_dialogs.answers = {target};
      const auto a = call("create_backup");
      ASSERT_FALSE(a.ok);
      EXPECT_EQ(a.error_type(), "Internal");
      EXPECT_EQ(a.error_message(),
                "Install snapshot: " + seen_ + " (на этом месте уже не тот файл, который записала программа)");
      EXPECT_EQ(a.value.value("detail", ""), a.error_message());
      // Nothing went through the link, the old backup stands, nothing of the attempt is left.
      EXPECT_EQ(read_file(outside()), "");
      EXPECT_EQ(read_file(target), "the previous backup");
      EXPECT_EQ(entries(dir_->path()), (std::vector<std::string>{"outside.db", "varno.db", "varno.db-shm",
                                                                 "varno.db-wal", "varno_backup.db"}));
      backup::watch_file_steps(nullptr);
      // The lock is free: the next backup is made at once.
      app_.scripted_dialogs.answers = {target};
      const auto next = call("create_backup");
      ASSERT_TRUE(next.ok) << next.value.dump();
      EXPECT_EQ(units(target.string()), "u1");
      fs::remove(dir_->path() / "varno_last_backup.txt");
    }
  }
}

TEST_F(FileSwaps, TheFileChosenForARestoreIsCopiedThroughTheDescriptorItsChecksUsed) {
  sql("INSERT INTO units (id, name) VALUES ('u9', 'пачка')");
  const fs::path chosen = dir_->path() / "chosen.db";
  backup::create_backup(*state_->pool, db_path_, chosen.string());
  sql("DELETE FROM units WHERE id = 'u9'");
  // What the swaps put in its place: another backup, without u9.
  const fs::path other = dir_->path() / "other.db";
  backup::create_backup(*state_->pool, db_path_, other.string());
  const std::string kept = read_file(chosen);
  for (const auto& swap : kSwaps) {
    SCOPED_TRACE(swap.name);
    write_file(chosen, kept);
    fs::copy_file(other, outside(), fs::copy_options::overwrite_existing);
    const std::string other_bytes = read_file(outside());
    swap_at(FileStep::ChosenOpened, swap);
    backup::restore_backup(db_path_, chosen.string());
    EXPECT_EQ(seen_, chosen.string());
    // The file that was checked is the one scheduled, with its unit; the swapped-in one was never read.
    EXPECT_EQ(units(db_path_ + ".restore"), "u1,u9");
    EXPECT_EQ(read_file(outside()), other_bytes);
    fs::remove(db_path_ + ".restore");
    fs::remove(chosen);
  }
}

TEST_F(FileSwaps, ARestoresCopySwappedBeforeItsInstallIsRefusedAndNothingIsScheduled) {
  const fs::path chosen = dir_->path() / "chosen.db";
  backup::create_backup(*state_->pool, db_path_, chosen.string());
  login_as(owner_);
  for (const auto& swap : kSwaps) {
    SCOPED_TRACE(swap.name);
    write_file(outside(), "");
    swap_at(FileStep::Installing, swap);
    app_.scripted_dialogs.answers = {chosen};
    const auto a = call("restore_from_backup");
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.error_message(),
              "Install pending restore: " + seen_ + " (на этом месте уже не тот файл, который записала программа)");
    EXPECT_EQ(a.value.value("detail", ""), a.error_message());
    EXPECT_EQ(read_file(outside()), "");
    EXPECT_FALSE(fs::exists(db_path_ + ".restore"));
    EXPECT_EQ(app_.restarts, 0);
    for (const auto& name : entries(dir_->path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    backup::watch_file_steps(nullptr);
    // The lock is free.
    app_.scripted_dialogs.answers = {dir_->path() / "after.db"};
    ASSERT_TRUE(call("create_backup").ok);
  }
  EXPECT_FALSE(state_->pool->is_closed());
}

// The live database chosen for a restore is copied as the engine's snapshot through its own pool, with
// what its log holds; the rest of the restore is as for any file.
TEST_F(FileSwaps, TheLiveDatabaseChosenForARestoreIsCopiedAsASnapshot) {
  sql("INSERT INTO units (id, name) VALUES ('u9', 'пачка')");
  ASSERT_TRUE(fs::exists(db_path_ + "-wal"));
  login_as(owner_);
  app_.scripted_dialogs.answers = {fs::path(db_path_)};
  const auto a = call("restore_from_backup");
  ASSERT_TRUE(a.ok) << a.value.dump();
  EXPECT_EQ(app_.restarts, 1);
  EXPECT_EQ(units(db_path_ + ".restore"), "u1,u9");
  for (const auto& name : entries(dir_->path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

}  // namespace
}  // namespace varno
