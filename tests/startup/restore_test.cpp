// A pending restore at start-up: installed with the old file archived, or set aside with the warning while
// the start goes on with the old file untouched; and the stale-journal refusal.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "app/startup.h"
#include "core/app_error.h"
#include "core/log.h"
#include "db/sqlite.h"
#include "modules/backup/restore_at_start.h"
#include "modules/backup/validate.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using test::file_bytes;
using test::names_with_prefix;

// Each database here is built with one marker name, "old" or "restored", and this query reads it
// back. The answer therefore tells which file now lies under a path, whatever the file is called.
constexpr const char* kUserName = "SELECT name FROM users";

// Both paths are worked out from dir_ on each call, so a test that runs a table of cases points
// dir_ at a fresh subdirectory and every helper follows it.
class PendingRestore : public ::testing::Test {
 protected:
  std::string db() const { return (dir_ / "varno.db").string(); }
  std::string pending() const { return db() + ".restore"; }

  // Runs the start-up block (capturing only its events) and closes its pool.
  void start() {
    // Events captured before this start are dropped, since expect_set_aside() wants exactly one
    // refusal and a previous case of a table would have left its own.
    cap_.clear();
    auto pool = startup_init(db(), app_);
    pool->close();
  }
  // The messages of the backup service's events, in order.
  std::vector<std::string> backup_events() const {
    std::vector<std::string> out;
    // The target is compared whole, so the database layer's events, such as "Initializing database
    // at ...", stay out of the list and tests can compare it exactly.
    for (const auto& e : cap_.events())
      if (e.target == "varno_lib::modules::backup::service") out.push_back(e.message);
    return out;
  }
  // `detail`: the sentence the box shows under a key's text, naming what the candidate holds.
  void expect_set_aside(const std::string& display, const std::string& detail = "") {
    EXPECT_FALSE(fs::exists(pending()));
    for (const char* suffix : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(pending() + suffix)) << suffix;
    // The set-aside file, and beside it under its new name whatever SQLite kept beside the candidate.
    auto failed = names_with_prefix(dir_, "varno.db.restore.failed.");
    // The prefix also matches the companions: a refused candidate with a log can give X, X-shm and
    // X-wal. Only X counts as the set-aside file, so the companions are dropped before the size is
    // checked.
    std::erase_if(failed, [](const std::string& n) {
      return n.ends_with("-journal") || n.ends_with("-wal") || n.ends_with("-shm");
    });
    ASSERT_EQ(failed.size(), 1u);
    // The tail is a ULID: 26 characters of an alphabet without I, L, O and U.
    EXPECT_TRUE(std::regex_match(failed[0], std::regex("varno\\.db\\.restore\\.failed\\.[0-9A-HJKMNP-TV-Z]{26}")));
    auto ev = cap_.find("[FIX:backup] restore skipped; original database retained");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].level, log::Level::Error);
    // The event holds the error's display form alone. The detail sentence is expected only in the
    // box below, so a case with a detail still compares the bare key here.
    EXPECT_EQ(*ev[0].field("error"), display);
    EXPECT_EQ(*ev[0].field("failed"), (dir_ / failed[0]).string());
    // Exactly one box is allowed, and start() does not clear the boxes already shown. A test with
    // several cases must empty the list before each start.
    ASSERT_EQ(app_.scripted_dialogs.shown.size(), 1u);
    EXPECT_EQ(app_.scripted_dialogs.shown[0].title, "Varno — восстановление");
    // The box gives a catalog key's text as the page does (in Russian, as the box's own words are).
    const std::map<std::string, std::string> page_texts = {
        {"Validation error: backup.integrity_failed", "Резервная копия повреждена. Выберите другой файл."},
        {"Validation error: backup.invalid_database", "Файл не является совместимой базой Varno."},
        {"Validation error: backup.database_busy", "База данных занята. Повторите попытку."},
    };
    // A display form in the table is replaced by its page text, and any other is shown as it
    // stands. For "Validation error: backup.invalid_database" with a detail, the box reads: the
    // fixed heading, a blank line, the Russian sentence of the key, a line break, the detail.
    auto text = page_texts.find(display);
    EXPECT_EQ(app_.scripted_dialogs.shown[0].text, "Восстановление не выполнено. Существующая база сохранена.\n\n" +
                                                       (text == page_texts.end() ? display : text->second) +
                                                       (detail.empty() ? "" : "\n" + detail));
    EXPECT_EQ(app_.scripted_dialogs.shown[0].kind, platform::MessageKind::Warning);
    // No exit was asked for: a refused restore is only a warning and the program goes on with the
    // old database.
    EXPECT_FALSE(app_.exit_code);
  }

  // root_ must stay declared above dir_, because members are initialised in that order and dir_
  // takes its first value from root_. It also owns the subdirectories that the table tests create.
  test::TempDir root_;
  fs::path dir_ = root_.path();
  test::ScriptedApp app_;
  log::Capture cap_;
};

TEST_F(PendingRestore, NoPendingFileTouchesNothing) {
  test::make_database(db(), "old");
  start();
  EXPECT_TRUE(backup_events().empty());
  EXPECT_TRUE(app_.scripted_dialogs.shown.empty());
  // The trailing dot leaves out varno.db itself and its "-wal" and "-shm", while a pending file,
  // an archive or a set-aside candidate would each be caught.
  EXPECT_EQ(names_with_prefix(dir_, "varno.db."), std::vector<std::string>{});
}

TEST_F(PendingRestore, InstallsAndArchivesTheOldFile) {
  test::make_database(db(), "old");
  test::make_database(pending(), "restored");
  start();

  EXPECT_EQ(test::query_text(db(), kUserName), "restored");
  EXPECT_FALSE(fs::exists(pending()));
  auto archives = names_with_prefix(dir_, "varno.db.pre_restore.");
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_TRUE(std::regex_match(archives[0], std::regex("varno\\.db\\.pre_restore\\.[0-9A-HJKMNP-TV-Z]{26}\\.db")));
  // The old file is archived whole, by itself, in the rollback journal (so a copy of the one file is all of it).
  const std::string archive = (dir_ / archives[0]).string();
  EXPECT_EQ(test::query_text(archive, kUserName), "old");
  EXPECT_EQ(test::query_text(archive, "PRAGMA journal_mode"), "delete");
  // The archive's full name serves as the prefix, so a "-wal", "-shm" or "-journal" left beside it
  // would appear as a second entry and fail the comparison.
  EXPECT_EQ(names_with_prefix(dir_, archives[0]), std::vector<std::string>{archives[0]});
  EXPECT_TRUE(app_.scripted_dialogs.shown.empty());

  EXPECT_EQ(backup_events(), (std::vector<std::string>{"[FIX:backup] original database preserved",
                                                       "[FIX:backup] pending restore applied"}));
  EXPECT_EQ(*cap_.find("[FIX:backup] original database preserved")[0].field("archive"), (dir_ / archives[0]).string());
  EXPECT_EQ(*cap_.find("[FIX:backup] pending restore applied")[0].field("db_path"), db());
  // The candidate is checked (and initialised) first, then installed, then the live file is opened.
  auto msgs = cap_.messages();
  // Gives the position of the first equal message. An absent message gets msgs.size(), which is
  // past every real position, so a missing left-hand message fails the EXPECT_LT checks below.
  auto at = [&](const std::string& m) { return std::find(msgs.begin(), msgs.end(), m) - msgs.begin(); };
  EXPECT_LT(at("Initializing database at " + pending()), at("[FIX:backup] original database preserved"));
  EXPECT_LT(at("[FIX:backup] pending restore applied"), at("Initializing database at " + db()));
}

TEST_F(PendingRestore, InstallsWithoutArchiveWhenNoDatabaseExists) {
  test::make_database(pending(), "restored");
  start();
  EXPECT_EQ(test::query_text(db(), kUserName), "restored");
  EXPECT_TRUE(names_with_prefix(dir_, "varno.db.pre_restore.").empty());
  // With no old file there is nothing to preserve, so the "original database preserved" event must
  // be absent too; comparing the whole list checks that.
  EXPECT_EQ(backup_events(), std::vector<std::string>{"[FIX:backup] pending restore applied"});
}

TEST_F(PendingRestore, MigratesAnOlderCandidateDuringTheCheck) {
  test::make_database(db(), "old");
  // The candidate is built with 5 migrations and must have 11 recorded after the start. The 11 is
  // the length of the full schema history, so a new migration changes the number expected below.
  test::make_database(pending(), "restored", /*migrations=*/5);
  start();
  EXPECT_EQ(test::query_text(db(), kUserName), "restored");
  EXPECT_EQ(test::query_text(db(), "SELECT COUNT(*) FROM schema_migrations"), "11");
  EXPECT_EQ(test::query_text(db(), "PRAGMA journal_mode"), "wal");
}

TEST_F(PendingRestore, ACandidateInWalModeIsFlushedBeforeInstall) {
  test::make_database(pending(), "restored");
  // The name is changed after the switch to WAL, so the new value goes through the candidate's
  // log. Reading "in wal" under the live name shows that the change was not lost when the file was
  // installed.
  test::tamper(pending(), "PRAGMA journal_mode = WAL; UPDATE users SET name = 'in wal';");
  start();
  EXPECT_EQ(test::query_text(db(), kUserName), "in wal");
  EXPECT_EQ(test::query_text(db(), "PRAGMA journal_mode"), "wal");
  EXPECT_FALSE(fs::exists(pending() + "-wal"));
}

// One kind of bad candidate: `make` writes it at the pending path it is given, `display` is the
// logged error, and an empty `detail` means the box has no extra sentence.
struct DamageCase {
  const char* name;
  std::function<void(const std::string&)> make;
  std::string display;
  std::string detail = "";
};

TEST_F(PendingRestore, ADamagedCandidateIsSetAsideAndTheOldFileKept) {
  // The keys differ by what is wrong. An empty file opens in SQLite as an empty database, so it is
  // refused for lacking the program's tables, as is the file with a dropped table. Broken
  // references between rows count as damage instead.
  const DamageCase cases[] = {
      {"zero_bytes", [](const std::string& p) { test::write_file(p, ""); },
       "Validation error: backup.invalid_database"},
      {"text", [](const std::string& p) { test::write_file(p, std::string(4096, 't')); },
       "Validation error: backup.invalid_database"},
      {"a price no reader takes",
       [](const std::string& p) {
         // The file is sound and has every table. SQLite keeps 'abc' in a numeric column as text,
         // so only a check of the stored values can refuse it, and the detail then names the
         // table.
         test::make_database(p, "restored");
         test::tamper(p,
                      "INSERT INTO units (id, name) VALUES ('u1', 'шт');"
                      "INSERT INTO products (id, name, unit_id, price) VALUES ('p1', 'Хлеб', 'u1', 'abc');");
       },
       "Validation error: backup.invalid_database",
       "В таблице products есть значение, которое программа не может прочитать"},
      {"foreign_key_violation",
       [](const std::string& p) {
         // The movement names a product that does not exist. SQLite's integrity_check does not
         // look at foreign keys, so this case needs a check of the references themselves.
         test::make_database(p, "restored");
         test::tamper(p,
                      "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type) "
                      "VALUES ('m1', 'no-such-product', '1', '0', 'receipt');");
       },
       "Validation error: backup.integrity_failed"},
      {"missing_table",
       [](const std::string& p) {
         test::make_database(p, "restored");
         test::tamper(p, "DROP TABLE stock_movements;");
       },
       "Validation error: backup.invalid_database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name doubles as a directory name, so it must be unique and hold no slash. A
    // directory of its own keeps one case's set-aside files out of the next case's counts.
    dir_ = root_ / c.name;
    fs::create_directory(dir_);
    app_.scripted_dialogs.shown.clear();
    test::make_database(db(), "old");
    c.make(pending());
    // Taken just before the start and compared byte for byte afterwards, so any write to the old
    // file shows, even one that leaves its rows the same.
    const std::string old_bytes = file_bytes(db());
    start();
    expect_set_aside(c.display, c.detail);
    EXPECT_EQ(file_bytes(db()), old_bytes);
    EXPECT_TRUE(names_with_prefix(dir_, "varno.db.pre_restore.").empty());
  }
}

TEST_F(PendingRestore, ACandidateHeldInWalByAnotherConnectionIsBusy) {
  test::make_database(db(), "old");
  test::make_database(pending(), "restored");
  test::tamper(pending(), "PRAGMA journal_mode = WAL;");
  auto holder = db::Connection::open(pending(), false);
  // SQLite opens a database's log only when a statement needs it, so this read is what attaches
  // the holder. The holder lives to the end of the test, so the start never has the candidate to
  // itself.
  holder->exec_script("SELECT COUNT(*) FROM users;");
  const std::string old_bytes = file_bytes(db());
  start();
  expect_set_aside("Validation error: backup.database_busy");
  EXPECT_EQ(file_bytes(db()), old_bytes);
  // The holder's log went with the candidate it belongs to.
  auto failed = names_with_prefix(dir_, "varno.db.restore.failed.");
  // The names come sorted: the candidate, then its "-shm", then its "-wal", which is why index 2
  // is the log.
  ASSERT_EQ(failed.size(), 3u);
  EXPECT_EQ(failed[2], failed[0] + "-wal");
}

TEST_F(PendingRestore, AnUnreadablePendingFileIsSetAside) {
  test::make_database(db(), "old");
  fs::create_symlink("varno.db.restore", pending());  // a link to itself: it exists but cannot be examined
  const std::string old_bytes = file_bytes(db());
  start();
  // Following the link fails with ELOOP, which is number 40 on Linux, so the refusal carries the
  // system's error and not the "symbolic link" reason given for a link that can be resolved.
  expect_set_aside("Internal error: Read pending restore: " + pending() +
                   " (Too many levels of symbolic links (os error 40))");
  EXPECT_EQ(file_bytes(db()), old_bytes);
}

// SQLite plays a "-wal" found beside a file into it, so a log left beside a refused candidate must not stay
// under the pending name, where the next restore's candidate would receive it.
TEST_F(PendingRestore, TheLogsBesideASetAsideCandidateGoWithIt) {
  test::make_database(db(), "old");
  // A directory is refused by its kind before SQLite opens anything, so the two made-up companions
  // reach the set-aside name unchanged and their bytes can be compared.
  fs::create_directory(pending());
  test::write_file(pending() + "-wal", std::string(512, 'w'));
  test::write_file(pending() + "-shm", std::string(64, 's'));
  start();
  EXPECT_FALSE(fs::exists(pending()));
  EXPECT_FALSE(fs::exists(pending() + "-wal"));
  EXPECT_FALSE(fs::exists(pending() + "-shm"));
  auto failed = names_with_prefix(dir_, "varno.db.restore.failed.");
  ASSERT_EQ(failed.size(), 3u);
  EXPECT_EQ(failed[1], failed[0] + "-shm");
  EXPECT_EQ(failed[2], failed[0] + "-wal");
  EXPECT_EQ(file_bytes(dir_ / failed[2]), std::string(512, 'w'));
  EXPECT_EQ(test::query_text(db(), kUserName), "old");
}

// Only a regular file of its own is a pending restore. A link would make the install move a name rather
// than a file (a symlink left in the live file's place, or a hard link that "moves" nothing), so every other
// kind is set aside like a damaged candidate, without following it, and the live file keeps its bytes.
TEST_F(PendingRestore, OnlyARegularFileOfItsOwnIsInstalled) {
  struct KindCase {
    const char* name;
    std::function<void(const fs::path& dir, const std::string& pending)> make;
    bool installed;
    std::string display;  // the refusal's display form; empty when installed
  };
  // The table holds only the reason in brackets, because the pending path differs per case. "not a
  // regular file" becomes "Internal error: Read pending restore: <pending path> (not a regular
  // file)".
  auto refused = [](const std::string& pending, const std::string& why) {
    return "Internal error: Read pending restore: " + pending + " (" + why + ")";
  };
  // A link that resolves is refused for being a link, even when it leads to a good database. A
  // dangling one gives the system's error, since its target cannot be examined.
  const KindCase cases[] = {
      {"regular_file", [](const fs::path&, const std::string& p) { test::make_database(p, "restored"); }, true, ""},
      {"symlink_to_live_absolute",
       [](const fs::path& dir, const std::string& p) { fs::create_symlink(dir / "varno.db", p); }, false,
       "a symbolic link, not a file of its own"},
      {"symlink_to_live_relative", [](const fs::path&, const std::string& p) { fs::create_symlink("varno.db", p); },
       false, "a symbolic link, not a file of its own"},
      {"symlink_elsewhere",
       [](const fs::path& dir, const std::string& p) {
         test::make_database((dir / "elsewhere.db").string(), "restored");
         fs::create_symlink(dir / "elsewhere.db", p);
       },
       false, "a symbolic link, not a file of its own"},
      {"hard_link_to_live",
       [](const fs::path& dir, const std::string& p) { fs::create_hard_link(dir / "varno.db", p); }, false,
       "a file with other hard links"},
      {"dangling_symlink", [](const fs::path& dir, const std::string& p) { fs::create_symlink(dir / "nowhere.db", p); },
       false, "No such file or directory (os error 2)"},
      {"directory", [](const fs::path&, const std::string& p) { fs::create_directory(p); }, false,
       "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_ = root_ / c.name;
    fs::create_directory(dir_);
    app_.scripted_dialogs.shown.clear();
    // The live file must exist before `make` runs: a hard link cannot be made to a missing file,
    // and the links to the live file would otherwise dangle and be refused for another reason.
    test::make_database(db(), "old");
    c.make(dir_, pending());
    const std::string old_bytes = file_bytes(db());
    start();  // the start succeeds whatever lies there
    if (c.installed) {
      EXPECT_EQ(test::query_text(db(), kUserName), "restored");
      // fs::exists() follows links and calls a dangling one absent. Asking for the status of the
      // name itself shows that no entry of any kind is left there.
      EXPECT_FALSE(fs::exists(fs::symlink_status(pending())));
      EXPECT_TRUE(app_.scripted_dialogs.shown.empty());
      continue;
    }
    expect_set_aside(refused(pending(), c.display));
    EXPECT_FALSE(fs::exists(fs::symlink_status(pending())));
    // Had the link been moved into place, varno.db would now be a symlink pointing at its own
    // name, and the old data would have lost its name.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(db())));
    EXPECT_EQ(file_bytes(db()), old_bytes);
    EXPECT_EQ(test::query_text(db(), kUserName), "old");
    EXPECT_TRUE(names_with_prefix(dir_, "varno.db.pre_restore.").empty());
    EXPECT_TRUE(backup_events().size() == 1u) << "nothing but the refusal is logged";
  }
}

TEST_F(PendingRestore, AStaleJournalOfAMissingDatabaseRefusesTheInstall) {
  for (const char* suffix : {"-journal", "-wal"}) {
    SCOPED_TRACE(suffix);
    test::TempDir dir;
    std::string live = (dir / "varno.db").string();
    test::make_database(live + ".restore", "restored");
    // There is no live file, only a journal under its name. SQLite would apply such a leftover to
    // whatever database is put beside it, so installing the candidate here could corrupt it.
    test::write_file(live + suffix, std::string(512, 'j'));
    try {
      // Called directly and not through start(), because the refusal is an exception thrown to the
      // caller and its exact text is checked here.
      backup::apply_pending_restore(live);
      ADD_FAILURE() << "installed";
    } catch (const AppError& e) {
      EXPECT_EQ(e.display(), "Internal error: Apply restore: " + live + suffix +
                                 " (a journal of a missing database lies beside it)");
    }
    EXPECT_FALSE(fs::exists(live));
    // The candidate is set aside even though the call throws, so it does not stay under the
    // pending name for a later start.
    EXPECT_FALSE(fs::exists(live + ".restore"));
    EXPECT_EQ(names_with_prefix(dir.path(), "varno.db.restore.failed.").size(), 1u);
  }
}

TEST(RestoreFailureReason, AKeyOfThePagesCatalogIsItsRussianTextAnythingElseItsDisplayForm) {
  struct Case {
    const char* name;
    AppError error;
    std::string shown;
  };
  // A key must end exactly on a text of the catalog. "backup" stops at a group and
  // "backup.database_busy.now" goes past a text, so both fall back to the display form, as do
  // errors that carry no key. A detail follows the text on a new line.
  const Case cases[] = {
      {"a backup key", AppError::validation("backup.database_busy"), "База данных занята. Повторите попытку."},
      {"a backup key with the sentence naming its table",
       AppError::validation("backup.invalid_database").with_detail("В таблице products есть значение"),
       "Файл не является совместимой базой Varno.\nВ таблице products есть значение"},
      {"a key of another group", AppError::unauthorized("errors.access_denied"),
       "Недостаточно прав. Войдите под нужным пользователем."},
      {"a group, not a text", AppError::validation("backup"), "Validation error: backup"},
      {"more after a text", AppError::validation("backup.database_busy.now"),
       "Validation error: backup.database_busy.now"},
      {"no such key", AppError::validation("backup.no_such_key"), "Validation error: backup.no_such_key"},
      {"an engine text", AppError::database("error returned from database: (code: 26) file is not a database"),
       "Database error: error returned from database: (code: 26) file is not a database"},
      {"empty", AppError::internal(""), "Internal error: "},
  };
  for (const auto& c : cases) EXPECT_EQ(restore_failure_reason(c.error), c.shown) << c.name;
}

}  // namespace
}  // namespace varno
