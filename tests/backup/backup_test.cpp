// Snapshots, the last-backup record, the daily rule under a fixed time zone, the backup commands with a
// scripted dialog, the hourly task, and restore scheduling.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "backup/backup_fixture.h"
#include "core/log.h"
#include "core/time.h"
#include "db/init.h"
#include "modules/backup/last_backup.h"
#include "modules/backup/restore_at_start.h"
#include "modules/backup/scheduled.h"
#include "modules/backup/service.h"
#include "modules/backup/snapshot.h"
#include "modules/backup/validate.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

TEST_F(BackupTest, SnapshotToNewAndExistingTargets) {
  // Neither "sub" nor "dir" exists yet, so the snapshot has to create both folders.
  auto target = (dir_->path() / "sub" / "dir" / "copy.db").string();
  auto bytes = backup::create_backup(*state_->pool, db_path_, target);
  EXPECT_EQ(bytes, fs::file_size(target));
  // Makes the second snapshot differ from the first: the fixture's u1 plus u2 gives the count of 2
  // below, which a target left from the first call could not show.
  sql("INSERT INTO units (id, name) VALUES ('u2', 'кг')");
  backup::create_backup(*state_->pool, db_path_, target);
  auto copy = db::open_database_file(target);
  auto conn = copy->acquire();
  auto st = conn->prepare("SELECT COUNT(*) FROM units");
  st.step();
  EXPECT_EQ(st.int64(0), 2);
  // Listed while the copy is still open, so a leftover temporary file or a -wal or -shm companion
  // would appear as an extra name.
  EXPECT_EQ(entries(dir_->path() / "sub" / "dir"), std::vector<std::string>{"copy.db"});
  // The live file writes ahead into its log; the copy is one file in the rollback journal (the header's
  // read and write format bytes are 1, not 2), whole without anything beside it.
  EXPECT_TRUE(fs::exists(db_path_ + "-wal"));
  auto header = read_file(target).substr(18, 2);
  EXPECT_EQ(header, std::string("\x01\x01"));
}

TEST_F(BackupTest, FailedSnapshotLeavesTheOldTargetAndNoTemporaryFile) {
  // A directory in the target's place is refused before anything is written (a copy that fails midway is
  // the full disk of write_targets_test).
  auto target = dir_->path() / "taken";
  fs::create_directory(target);
  // The folder has content, so the check below can tell an untouched folder from one that was
  // emptied or replaced.
  write_file(target / "keep.txt", "old");
  try {
    backup::create_backup(*state_->pool, db_path_, target.string());
    // Reached only if nothing was thrown. FAIL() records the failure and returns from the test; it
    // is not an exception, so the catch below cannot swallow it.
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e, AppError::validation("backup.target_not_file"));
  }
  EXPECT_EQ(read_file(target / "keep.txt"), "old");
  // The full listing is compared, so a temporary file fails the test whatever its name.
  EXPECT_EQ(entries(dir_->path()), (std::vector<std::string>{"taken", "varno.db", "varno.db-shm", "varno.db-wal"}));
  // A file where the target's folder should be.
  write_file(dir_->path() / "plain", "x");
  try {
    backup::create_backup(*state_->pool, db_path_, (dir_->path() / "plain" / "b.db").string());
    FAIL();
  } catch (const AppError& e) {
    // rfind with position 0 matches only at the start, which leaves the text after the prefix
    // open.
    EXPECT_EQ(e.message().rfind("Failed to create backup directory: ", 0), 0u) << e.message();
  }
}

// Tries the live file under its own path, a path with ".", a symbolic link and a hard link, then
// the names beside it that belong to the database or to the backup records. Each must be refused
// with the same error, so comparing path strings alone would not be enough.
TEST_F(BackupTest, NeverTargetsTheLiveDatabaseOrItsCompanions) {
  auto live = fs::path(db_path_);
  fs::create_symlink(live, dir_->path() / "link.db");
  fs::create_hard_link(live, dir_->path() / "hard.db");
  // Gives the -journal target an existing file. The .restore target has none, so its refusal
  // cannot depend on finding a file there.
  write_file(live.string() + "-journal", "");
  std::string before = read_file(live);
  for (std::string target : {db_path_, (dir_->path() / "." / "varno.db").string(), (dir_->path() / "link.db").string(),
                             (dir_->path() / "hard.db").string(), db_path_ + "-journal", db_path_ + "-wal",
                             db_path_ + ".restore", (dir_->path() / "varno_last_backup.txt").string()}) {
    SCOPED_TRACE(target);
    try {
      backup::create_backup(*state_->pool, db_path_, target);
      FAIL();
    } catch (const AppError& e) {
      EXPECT_EQ(e, AppError::validation("backup.same_database"));
    }
  }
  // A refusal that came after the first write would show up as changed bytes here.
  EXPECT_EQ(read_file(live), before);
  EXPECT_FALSE(fs::exists(db_path_ + ".restore"));
}

// Reads the two-line record through the command. Blanks and the carriage return around a line are
// dropped while the space inside "/a b/c.db" stays, and a third line is ignored. The date is
// passed on unchecked, so "word" comes back as it stands, but bytes that are not UTF-8 void both
// fields, even though the first line alone would be readable.
TEST_F(BackupTest, LastBackupRecordReading) {
  struct Case {
    const char* name;
    // nullopt means that no record file is written for the case.
    std::optional<std::string> content;
    std::optional<std::string> date, path;
  } cases[] = {
      {"no file", std::nullopt, std::nullopt, std::nullopt},
      {"date only", "2024-06-01\n", "2024-06-01", std::nullopt},
      {"crlf and blanks", " 2024-06-01\t\r\n  /a b/c.db \r\nthird\n", "2024-06-01", "/a b/c.db"},
      {"not a date", "word\n/x.db\n", "word", "/x.db"},
      {"not utf-8", "2024-06-01\n\xff\xfe\n", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_->path() / "varno_last_backup.txt");
    if (c.content) write_file(dir_->path() / "varno_last_backup.txt", *c.content);
    // A cashier may read the record, although making a backup is refused to that role.
    login_as(cashier_);
    auto a = call("get_last_backup_info");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value["last_backup_date"], c.date ? nlohmann::json(*c.date) : nlohmann::json(nullptr));
    EXPECT_EQ(a.value["last_backup_path"], c.path ? nlohmann::json(*c.path) : nlohmann::json(nullptr));
  }
  // Pins the written form: the date, then the path, each ended by a newline, with the space in the
  // path kept as it is.
  backup::save_last_backup_info(db_path_, "2024-06-01", "/x y/z.db");
  EXPECT_EQ(read_file(dir_->path() / "varno_last_backup.txt"), "2024-06-01\n/x y/z.db\n");
}

// Walks the record through the states that decide whether a backup is due. The clock stands at
// 20:30 UTC on 31 May, which is 01:30 on 1 June locally, so a rule using the UTC date would take
// the "yesterday" record for current. Only a record with today's local date whose file still
// exists prevents a new backup; an unreadable date leads to one instead of blocking it.
TEST_F(BackupTest, DailyRuleUsesTheLocalDate) {
  const std::string today = "2024-06-01";  // local, although the UTC date is still 2024-05-31
  const std::string auto_file = folder() + "/varno_backup_2024-06-01.db";
  const std::string other = folder() + "/hand.db";
  struct Case {
    const char* name;
    std::optional<std::string> record;
    bool other_exists;
    bool backs_up;
    // A message the run must log, or nullptr when the case does not check one.
    const char* log;
  } cases[] = {
      {"no record", std::nullopt, false, true, nullptr},
      {"today and present", today + "\n" + other + "\n", true, false, "[backup] auto backup already current"},
      {"today but gone", today + "\n" + other + "\n", false, true, "[backup] auto backup stale"},
      {"today without path", today + "\n", false, true, "[backup] auto backup stale"},
      {"yesterday", "2024-05-31\n" + other + "\n", true, true, "[backup] auto backup stale"},
      {"garbage date", "31.05.2024\n" + other + "\n", true, true, "[backup] invalid backup metadata date"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that backs up leaves its file and a rewritten record behind, and either would change
    // what the next case finds.
    fs::remove(auto_file);
    fs::remove(other);
    fs::remove(folder() + "/varno_last_backup.txt");
    if (c.record) write_file(folder() + "/varno_last_backup.txt", *c.record);
    // One byte is no database, yet "today and present" counts as current: the rule asks whether
    // the recorded file exists, not whether it could be restored.
    if (c.other_exists) write_file(other, "x");
    // A fresh capture for each case, so a "stale" line from an earlier one cannot satisfy a later
    // check.
    log::Capture cap;
    auto result = backup::check_and_auto_backup(*state_->pool, db_path_);
    EXPECT_EQ(result.has_value(), c.backs_up);
    EXPECT_EQ(fs::exists(auto_file), c.backs_up);
    if (c.backs_up) {
      EXPECT_EQ(result->last_backup_date, today);
      EXPECT_EQ(result->last_backup_path, auto_file);
      // The record now names the new file, even where it pointed at hand.db before.
      EXPECT_EQ(read_file(folder() + "/varno_last_backup.txt"), today + "\n" + auto_file + "\n");
    }
    if (c.log) {
      EXPECT_TRUE(cap.has(c.log));
    }
  }
}

TEST_F(BackupTest, CreateBackupCommand) {
  login_as(cashier_);
  EXPECT_EQ(call("create_backup").error_message(), "errors.access_denied");
  // The role is checked before the chooser opens, so no dialog title was recorded.
  EXPECT_TRUE(app_.scripted_dialogs.file_dialog_titles.empty());

  login_as(owner_);
  // nullopt is the chooser closed without a choice. It surfaces as a validation error, and no
  // record is written for it.
  app_.scripted_dialogs.answers = {std::nullopt};
  auto cancelled = call("create_backup");
  EXPECT_EQ(cancelled.error_type(), "Validation");
  EXPECT_EQ(cancelled.error_message(), "cancelled");
  EXPECT_FALSE(fs::exists(folder() + "/varno_last_backup.txt"));

  app_.scripted_dialogs.answers = {fs::path(folder() + "/mine.db")};
  auto made = call("create_backup");
  ASSERT_TRUE(made.ok) << made.value.dump();
  // Compares the whole serialized answer, so an extra field would fail as well as a wrong value.
  EXPECT_EQ(made.value.dump(), R"({"last_backup_date":"2024-06-01","last_backup_path":")" + folder() + R"(/mine.db"})");
  // A hand-made backup today counts as today's backup.
  EXPECT_TRUE(call("auto_backup").value.is_null());
  // The record still carries today's date but its file is gone, so the next automatic run makes a
  // backup under its own dated name.
  fs::remove(folder() + "/mine.db");
  EXPECT_EQ(call("auto_backup").value["last_backup_path"], folder() + "/varno_backup_2024-06-01.db");

  // The same refusal as calling create_backup directly, here reached through the chooser.
  app_.scripted_dialogs.answers = {fs::path(db_path_)};
  EXPECT_EQ(call("create_backup").error_message(), "backup.same_database");
  app_.scripted_dialogs.answers = {fs::path("http://host/x.db")};
  EXPECT_EQ(call("create_backup").error_message(), "Невозможно использовать выбранный путь: URL is not a valid path");
  // A file name as the chooser answers it, spaces and all.
  app_.scripted_dialogs.answers = {fs::path(folder() + "/url copy.db")};
  EXPECT_TRUE(call("create_backup").ok);
  EXPECT_TRUE(fs::exists(folder() + "/url copy.db"));
}

// Shows that the automatic backup command waits for the shared lock before it writes, then
// finishes normally once the lock is free.
TEST_F(BackupTest, BackupLockExcludesTheOtherHolders) {
  login_as(owner_);
  state_->backup_lock->lock();
  // std::launch::async forces a second thread. A deferred call would not start by itself, and
  // wait_for would answer deferred instead of timeout.
  auto pending = std::async(std::launch::async, [&] { return call("auto_backup"); });
  // Checked with EXPECT, not ASSERT: returning early with the lock held would leave the future's
  // destructor waiting for a call that cannot proceed.
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_FALSE(fs::exists(folder() + "/varno_backup_2024-06-01.db"));
  state_->backup_lock->unlock();
  EXPECT_TRUE(pending.get().ok);
  EXPECT_TRUE(fs::exists(folder() + "/varno_backup_2024-06-01.db"));
}

// Follows the task through a first check that makes the backup, a later one that finds it current,
// and the silence after the pool is closed.
TEST_F(BackupTest, HourlyTaskChecksAtOnceAndEndsWithThePool) {
  log::Capture cap;
  // A 20 ms period lets several checks fall within the test.
  backup::start_scheduled_auto_backup(db_path_, state_->pool, state_->backup_lock, std::chrono::milliseconds(20));
  auto file = folder() + "/varno_backup_2024-06-01.db";
  // Polls for at most 500 × 10 ms, about five seconds. The file alone proves one check; the
  // "already current" line needs another one after it, so waiting for both shows that the task
  // repeats.
  for (int i = 0; i < 500 && !(fs::exists(file) && cap.has("[backup] auto backup already current")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(cap.has("[backup] auto backup already current"));
  // Once the pool is closed the task makes no further check.
  state_->backup_lock->lock();
  state_->pool->close_and_wait();
  state_->backup_lock->unlock();
  // Five periods for a check already under way to finish logging. The capture is then cleared, and
  // a further five periods must pass without a new start line.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  cap.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(cap.has("[backup] check_and_auto_backup start"));
}

// Candidates whose own objects were redefined, each still holding rows that satisfy the new definition.
constexpr const char* kEveryReferenceCascades =
    "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, ' (id)', ' (id) ON DELETE CASCADE') "
    "WHERE type = 'table'";
// Cuts the last character, the closing parenthesis, off the stored CREATE TABLE text and appends
// ", CHECK (total <> '-1'))", which closes it again. writable_schema is what lets an UPDATE edit
// that text in place.
constexpr const char* kCheckOnSales =
    "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = substr(sql, 1, length(sql) - 1) || "
    "', CHECK (total <> ''-1''))' WHERE type = 'table' AND name = 'sales'";
// Name, table and column stay the same; only the UNIQUE in the definition gives the index away.
constexpr const char* kOwnIndexMadeUnique =
    "DROP INDEX idx_sale_payments_sale; CREATE UNIQUE INDEX idx_sale_payments_sale ON sale_payments (sale_id)";
// These five are the indexes whose absence is tolerated; the table below has idx_sales_shift
// missing as a refused case.
constexpr const char* kWithoutReadIndexes =
    "DROP INDEX idx_sale_lines_product; DROP INDEX idx_stock_movements_product_quantity; "
    "DROP INDEX idx_sales_created_report; DROP INDEX idx_sale_lines_sale_report; "
    "DROP INDEX idx_sale_payments_sale_report";

// Each case alters a fresh backup and validates it. Objects are judged by their definitions as
// well as their names, so an added object and a known one with a changed definition are both
// refused. Two differences are let through: the missing read indexes of an older file, and stored
// definitions whose line ends are CRLF instead of LF.
TEST_F(BackupTest, ARestoreCandidateHoldsOnlyTheProgramsOwnSchemaObjects) {
  struct Case {
    const char* name;
    const char* sql;  // run on the backup before it is validated
    bool accepted;
  } cases[] = {
      {"as the program made it", "", true},
      {"an extra trigger", "CREATE TRIGGER planted AFTER INSERT ON sales BEGIN DELETE FROM units; END", false},
      {"an extra view", "CREATE VIEW planted AS SELECT id FROM units", false},
      {"an extra table", "CREATE TABLE planted (x TEXT)", false},
      {"an extra index", "CREATE INDEX planted ON units (name)", false},
      {"every reference cascades", kEveryReferenceCascades, false},
      {"a CHECK added to sales", kCheckOnSales, false},
      {"an index of ours made UNIQUE", kOwnIndexMadeUnique, false},
      {"an index of ours missing", "DROP INDEX idx_sales_shift", false},
      {"an older file without the read indexes", kWithoutReadIndexes, true},
      {"scripts once applied with CRLF line ends",
       "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, char(10), char(13, 10)) "
       "WHERE sql IS NOT NULL",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = folder() + "/candidate.db";
    fs::remove(file);
    backup::create_backup(*state_->pool, db_path_, file);
    // The first case has an empty script, so its backup is validated exactly as it was made.
    if (*c.sql) db::Connection::open(file, false)->exec_script(c.sql);
    try {
      backup::validate_database_file(file);
      // Reached only when validation did not throw, so a case marked false fails here if its file
      // was let through.
      EXPECT_TRUE(c.accepted);
    } catch (const AppError& e) {
      EXPECT_FALSE(c.accepted) << e.display();
      EXPECT_EQ(e, AppError::validation("backup.invalid_database"));
    }
  }
}

// Sends the redefined files through the whole command, where a refusal must also leave the running
// program as it was: no restart, no scheduled file, no temporary copy and the live rows unchanged.
TEST_F(BackupTest, ARedefinedCandidateIsRefusedAndNothingIsWritten) {
  login_as(owner_);
  // Taken before any attempt and compared after the last one.
  const std::string live_units = scalar("SELECT group_concat(id) FROM units");
  for (const char* script : {kEveryReferenceCascades, kCheckOnSales, kOwnIndexMadeUnique}) {
    SCOPED_TRACE(script);
    auto file = folder() + "/candidate.db";
    fs::remove(file);
    backup::create_backup(*state_->pool, db_path_, file);
    db::Connection::open(file, false)->exec_script(script);
    app_.scripted_dialogs.answers = {fs::path(file)};
    auto a = call("restore_from_backup");
    EXPECT_EQ(a.error_type(), "Validation");
    EXPECT_EQ(a.error_message(), "backup.invalid_database");
    EXPECT_EQ(app_.restarts, 0);
    EXPECT_FALSE(fs::exists(db_path_ + ".restore"));
    for (const auto& name : entries(dir_->path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
  // A successful restore closes the pool, so a refused one must leave it open; the query below
  // needs it too.
  EXPECT_FALSE(state_->pool->is_closed());
  EXPECT_EQ(scalar("SELECT group_concat(id) FROM units"), live_units);
}

TEST_F(BackupTest, RestoreIsValidatedScheduledAndInstalledAtTheNextStart) {
  // A backup with one unit more than the live database will have.
  sql("INSERT INTO units (id, name) VALUES ('u9', 'пачка')");
  auto backup_file = folder() + "/good.db";
  backup::create_backup(*state_->pool, db_path_, backup_file);
  // From here u9 exists only in the backup, so finding it at the end proves that the restored file
  // is the one in use.
  sql("DELETE FROM units WHERE id = 'u9'");

  // The page hears that the checks begin once a file is chosen, and only then.
  const std::vector<std::string> checking = {"restore.checking"};
  login_as(cashier_);
  EXPECT_EQ(call("restore_from_backup").error_message(), "errors.access_denied");
  login_as(owner_);
  app_.scripted_dialogs.answers = {std::nullopt};
  EXPECT_EQ(call("restore_from_backup").error_message(), "cancelled");
  // Cancelling ends the command before any check, so the page was told nothing.
  EXPECT_TRUE(app_.notices.empty());
  write_file(folder() + "/text.db", "this is not a database at all, just text that is long enough");
  app_.scripted_dialogs.answers = {fs::path(folder() + "/text.db")};
  EXPECT_EQ(call("restore_from_backup").error_message(), "backup.invalid_database");
  // The notice goes out even for a file that then fails, because it marks the start of the checks
  // and not their success.
  EXPECT_EQ(app_.notices, checking);
  EXPECT_FALSE(fs::exists(db_path_ + ".restore"));
  EXPECT_EQ(app_.restarts, 0);

  // Emptied so that the comparison below covers this call alone; otherwise the list would hold the
  // notice twice.
  app_.notices.clear();
  app_.scripted_dialogs.answers = {fs::path(backup_file)};
  auto a = call("restore_from_backup");
  EXPECT_TRUE(a.ok) << a.value.dump();
  EXPECT_EQ(app_.notices, checking);
  EXPECT_EQ(app_.restarts, 1);
  // After success the live database is closed and the checked copy waits beside it as .restore;
  // the file itself is swapped only by apply_pending_restore below.
  EXPECT_TRUE(state_->pool->is_closed());
  EXPECT_TRUE(fs::exists(db_path_ + ".restore"));
  for (const auto& name : entries(dir_->path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

  // The next start installs it before the database is opened.
  backup::apply_pending_restore(db_path_);
  EXPECT_FALSE(fs::exists(db_path_ + ".restore"));
  auto pool = db::init_database(db_path_);
  auto conn = pool->acquire();
  auto st = conn->prepare("SELECT COUNT(*) FROM units WHERE id = 'u9'");
  st.step();
  EXPECT_EQ(st.int64(0), 1);
  pool->close();
}

// The chosen file's private copy gets the full check; its VACUUM INTO copy holds the same rows and index
// entries, so the second copy's own check reads its pages (the quick check) instead of matching every index
// with its table again.
TEST_F(BackupTest, ARestoreChecksTheChosenFileInFullAndItsCopyByItsPages) {
  auto backup_file = folder() + "/good.db";
  backup::create_backup(*state_->pool, db_path_, backup_file);
  login_as(owner_);
  // Swallows the output that the debug filter on the next line lets through; the capture still
  // collects the entries.
  log::set_line_writer([](std::string_view) {});
  log::set_filter("info,varno_lib::db::sql=debug");
  log::Capture cap;
  app_.scripted_dialogs.answers = {fs::path(backup_file)};
  auto a = call("restore_from_backup");
  // Filter and writer are put back before the ASSERT, which returns from the test on failure and
  // would leave later tests with the debug filter.
  log::set_filter("info");
  log::set_line_writer(nullptr);
  ASSERT_TRUE(a.ok) << a.value.dump();
  std::map<std::string, int> runs;
  for (const auto& e : cap.find("sql statement"))
    if (const std::string* sql = e.field("db.statement"); sql && sql->starts_with("PRAGMA ")) ++runs[*sql];
  EXPECT_EQ(runs["PRAGMA integrity_check"], 1);
  EXPECT_EQ(runs["PRAGMA foreign_key_check"], 1);
  EXPECT_EQ(runs["PRAGMA quick_check"], 1);
}

// What the copy's check still refuses, as the full check does: a page that is not what SQLite wrote.
TEST_F(BackupTest, TheCopysCheckRefusesADamagedPage) {
  auto file = folder() + "/copy.db";
  // Adds u2 to u2000 beside the fixture's u1, so no id repeats. At 48 characters a name, 2000 rows
  // exceed even SQLite's largest page of 65536 bytes, so the table's root is an interior page. Its
  // header takes 12 bytes, which is the offset where damage_root_page starts overwriting the cell
  // pointers.
  sql("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO units (id, name) SELECT 'u' || i, hex(randomblob(24)) FROM n");
  backup::create_backup(*state_->pool, db_path_, file);
  // The undamaged copy must pass first, so the refusal below can only come from the damage.
  backup::validate_database_file(file, backup::Check::VacuumedCopy);

  backup::create_backup(*state_->pool, db_path_, file);
  damage_root_page(file, "units");
  auto refusal = [&](backup::Check check) -> std::string {
    try {
      auto pool = backup::open_database_file(file);
      // Declared after the pool and so destroyed before it, this closes the pool on the throwing
      // path as well, and the second check opens the file anew.
      struct Closer {
        db::Pool& p;
        ~Closer() { p.close_and_wait(); }
      } closer{*pool};
      backup::check_database_file(*pool, check);
    } catch (const AppError& e) {
      return e.display();
    }
    return "accepted";
  };
  const std::string full = refusal(backup::Check::Full);
  // Without this, two checks that both accepted the file would satisfy the comparison below.
  EXPECT_NE(full, "accepted");
  EXPECT_EQ(refusal(backup::Check::VacuumedCopy), full);
}

}  // namespace
}  // namespace varno
