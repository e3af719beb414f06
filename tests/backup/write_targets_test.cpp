// The program writes its files only where it means to: a hand-made backup goes into a file and nothing
// else, the small records beside the database are never followed through a link nor waited on as a FIFO,
// a folder whose name is not UTF-8 gets its backup, and a full disk at a backup names the disk it ran out
// on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backup/backup_fixture.h"
#include "core/app_error.h"
#include "db/init.h"
#include "db/sqlite.h"
#include "db/wal_guard.h"
#include "modules/backup/last_backup.h"
#include "support/small_disk.h"

namespace varno {
namespace {

class WriteTargets : public BackupTest {
 protected:
  test::Answer backup_to(const fs::path& chosen) {
    login_as(owner_);
    app_.scripted_dialogs.answers = {chosen};
    return call("create_backup");
  }
  fs::path record() const { return dir_->path() / "varno_last_backup.txt"; }
};

mode_t kind_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST_F(WriteTargets, AHandMadeBackupGoesOnlyIntoAFile) {
  const fs::path dir = dir_->path();
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;  // false when this machine cannot make it
    const char* what;                           // how the refusal names it
  } cases[] = {
      {"a folder", [](const fs::path& p) { return fs::create_directory(p); }, "папка"},
      {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, "именованный канал"},
      {"a socket",
       [](const fs::path& p) {
         make_socket(p);
         return true;
       },
       "сокет"},
      // The numbers of the system's null device, made in the test's own folder.
      {"a device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
       "устройство"},
      {"a link to a FIFO",
       [&](const fs::path& p) {
         return ::mkfifo((dir / "elsewhere.fifo").c_str(), 0600) == 0 &&
                (fs::create_symlink("elsewhere.fifo", p), true);
       },
       "ссылка: именованный канал"},
      {"a link to a folder",
       [&](const fs::path& p) {
         fs::create_directory(dir / "elsewhere");
         fs::create_symlink(dir / "elsewhere", p);
         return true;
       },
       "ссылка: папка"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir / ("target" + std::to_string(++n) + ".db");
    if (!c.make(target)) {
      std::cout << "[ skipped  ] " << c.name << ": " << std::strerror(errno) << "\n";
      continue;
    }
    const mode_t before = kind_of(target);
    const auto a = backup_to(target);
    EXPECT_EQ(a.error_type(), "Validation") << a.value.dump();
    EXPECT_EQ(a.error_message(), "backup.target_not_file");
    EXPECT_EQ(a.value.value("detail", ""), "Резервная копия не сохранена: " + target.string() + " — " + c.what);
    EXPECT_EQ(kind_of(target), before);
    EXPECT_FALSE(fs::exists(record()));
    for (const auto& name : entries(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
  // A link to a file is a name like any other: the backup takes its place, the file it led to is kept.
  write_file(dir / "owners.txt", "the owner's own file");
  fs::create_symlink(dir / "owners.txt", dir / "linked.db");
  ASSERT_TRUE(backup_to(dir / "linked.db").ok);
  EXPECT_EQ(kind_of(dir / "linked.db"), S_IFREG);
  EXPECT_EQ(read_file(dir / "owners.txt"), "the owner's own file");
}

TEST_F(WriteTargets, TheLastBackupRecordIsNeitherFollowedNorWaitedOn) {
  const fs::path outside = dir_->path() / "outside.txt";
  struct Case {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(record().c_str(), 0600), 0); }},
      {"a link to another file", [&] { fs::create_symlink(outside, record()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(record());
    write_file(outside, "2024-06-01\n/somewhere/else.db\n");
    c.plant();
    login_as(owner_);
    // Read as no record at all: the FIFO is not waited on, the link not followed.
    EXPECT_EQ(call("get_last_backup_info").value.dump(), R"({"last_backup_date":null,"last_backup_path":null})");
    // The daily rule finds no backup of today and makes one; the record is then a file of its own.
    const auto made = call("auto_backup");
    ASSERT_TRUE(made.ok) << made.value.dump();
    EXPECT_EQ(kind_of(record()), S_IFREG);
    EXPECT_EQ(read_file(record()), "2024-06-01\n" + folder() + "/varno_backup_2024-06-01.db\n");
    EXPECT_EQ(read_file(outside), "2024-06-01\n/somewhere/else.db\n");
    fs::remove(folder() + "/varno_backup_2024-06-01.db");
  }
}

TEST_F(WriteTargets, TheLogsRecordPlantedAsALinkOrAFifoIsReplacedNeverWrittenThrough) {
  const fs::path outside = dir_->path() / "outside.bin";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
  } cases[] = {
      {"a link to another file", [&](const fs::path& at) { fs::create_symlink(outside, at); }},
      {"a FIFO", [&](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A data folder of its own each time: a claim lasts as long as the process.
    const fs::path shop = dir_->path() / ("shop" + std::to_string(++n));
    fs::create_directories(shop);
    write_file(outside, "someone else's bytes");
    const std::string db = (shop / "varno.db").string();
    c.plant(db + "-wal-id");
    {
      // As the program's start does: the log is claimed, then the file opened and written.
      db::claim_write_ahead_log(db);
      auto pool = db::init_database(db);
      pool->acquire()->exec_script("INSERT INTO units (id, name) VALUES ('u1', 'шт')");
      pool->close_and_wait();
    }
    EXPECT_EQ(read_file(outside), "someone else's bytes");
    EXPECT_EQ(kind_of(db + "-wal-id"), S_IFREG);
    EXPECT_GT(fs::file_size(db + "-wal-id"), 0u);
  }
}

TEST_F(WriteTargets, AFolderWhoseNameIsNotUtf8GetsItsBackupReportedAsMade) {
  const std::string folder_name = "\xff\xfe копии";
  const fs::path target = dir_->path() / folder_name / "varno_backup.db";
  const auto a = backup_to(target);
  ASSERT_TRUE(a.ok) << a.value.dump();
  EXPECT_TRUE(fs::is_regular_file(target));
  // The answer carries the path as text, each byte that is not UTF-8 shown as U+FFFD.
  EXPECT_EQ(a.value["last_backup_date"], "2024-06-01");
  EXPECT_EQ(a.value["last_backup_path"], folder() + "/\xEF\xBF\xBD\xEF\xBF\xBD копии/varno_backup.db");
  // The record keeps the bytes as they are, and so reads as empty (it is not UTF-8).
  EXPECT_EQ(read_file(record()), "2024-06-01\n" + target.string() + "\n");
  EXPECT_EQ(call("get_last_backup_info").value.dump(), R"({"last_backup_date":null,"last_backup_path":null})");
}

// A full USB stick: the refusal names the stick's folder, not the data folder, and leaves nothing on it.
TEST_F(WriteTargets, AFullDiskAtABackupNamesTheTargetsDisk) {
  test::SmallDisk stick(dir_->path() / "stick", 4 * test::kMiB);
  if (!stick.mounted()) GTEST_SKIP() << "no tmpfs could be mounted here (" << stick.why() << "); run as root";
  // A live file bigger than what is left on the stick.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO units (id, name) SELECT printf('x%05d', i), hex(randomblob(400)) FROM n");
  stick.leave_free(256 * 1024);
  const fs::path target = stick.path() / "backups" / "varno_backup.db";
  const auto a = backup_to(target);
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.error_type(), "Database");
  const std::string named = std::string(kDiskFullText) + ": в папке " + (stick.path() / "backups").string() +
                            " не осталось свободного места (";
  EXPECT_EQ(a.error_message().rfind(named, 0), 0u) << a.error_message();
  EXPECT_EQ(a.value.value("detail", ""), a.error_message());
  EXPECT_EQ(entries(stick.path() / "backups"), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(record()));
}

}  // namespace
}  // namespace varno
