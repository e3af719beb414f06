// A restore takes a backup only in the form the program writes: planted planner statistics are dropped,
// a stored decimal or time that the program's readers would refuse refuses the candidate naming its table,
// and a chosen file that is no database, is damaged or cannot be read says so in words of its own. No
// object of the candidate's passes as SQLite's, the file's header settings are a new file's, and the
// lockout's counters are what the login writes: each checked where the owner schedules the restore and
// again where the next start installs it.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/startup.h"
#include "backup/backup_fixture.h"
#include "db/init.h"
#include "db/sqlite.h"
#include "db/wal_trial.h"
#include "modules/backup/restore_at_start.h"
#include "modules/backup/service.h"
#include "modules/backup/snapshot.h"
#include "modules/users/pin.h"

namespace varno {
namespace {

std::string detail_of(const test::Answer& a) { return a.value.value("detail", ""); }

std::string first_text(const std::string& file, const std::string& query) {
  auto conn = db::Connection::open(file, false);
  auto st = conn->prepare(query);
  return st.step() ? st.opt_text(0).value_or("") : "";
}

class RestoreForm : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    // One of everything whose values a restore reads: a product, a shift with a sale, its line, its
    // payment with the amount tendered, and the stock it moved.
    sql("INSERT INTO products (id, name, unit_id, price, avg_cost, min_stock) VALUES ('p1', 'Хлеб', 'u1', '150', "
        "'90.5', '2');"
        "INSERT INTO payment_methods (id, name, is_cash) VALUES ('cash', 'Наличные', 1);"
        "INSERT INTO shifts (id, user_id, status, closed_at) VALUES ('s1', '" +
        owner_ +
        "', 'closed', '2024-05-31T19:00:00Z');"
        "INSERT INTO sales (id, shift_id, total, created_at) VALUES ('sale1', 's1', '300', '2024-05-31 18:00:00');"
        "INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) VALUES ('l1', "
        "'sale1', 'p1', '2', '150', '300');"
        "INSERT INTO sale_payments (id, sale_id, payment_method_id, amount, amount_tendered) VALUES ('pay1', "
        "'sale1', 'cash', '300', '500');"
        "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id) VALUES "
        "('m1', 'p1', '-2', '90.5', 'sale', 'sale1')");
  }
  // A backup of the live file with `script` run on it; with `in_log`, the script's changes stay in the
  // candidate's write-ahead log beside it, as in a copy of a file that a program still had open.
  std::string candidate(const std::string& script = "", bool in_log = false) {
    const std::string file = folder() + "/candidate.db";
    backup::remove_database_file(file);
    backup::create_backup(*state_->pool, db_path_, file);
    if (in_log)
      run_in_log(file, script);
    else if (!script.empty())
      db::Connection::open(file, false)->exec_script(script);
    return file;
  }
  // `script` run on `file` with its changes left in the write-ahead log beside it.
  static void run_in_log(const std::string& file, const std::string& script) {
    auto conn = db::Connection::open(file, false);
    conn->exec_script("PRAGMA journal_mode = WAL");
    // Closed without the checkpoint that would move the log's pages into the file.
    sqlite3_db_config(conn->raw(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    conn->exec_script(script);
    conn.reset();
    EXPECT_GT(fs::file_size(file + "-wal"), 0u);
  }
  // The live file of a shop folder of its own, emptied.
  std::string shop_db() {
    const fs::path shop = dir_->path() / "shop";
    fs::remove_all(shop);
    fs::create_directories(shop);
    return (shop / "varno.db").string();
  }
  // The program started on `live` as a shop starts it; answers the warning box's text, "" when none.
  std::string start_shop(const std::string& live) {
    test::ScriptedApp app;
    startup_init(live, app)->close_and_wait();
    return app.scripted_dialogs.shown.empty() ? "" : app.scripted_dialogs.shown[0].text;
  }
  // `file` (and the log beside it, if any) put in place as the pending restore of a shop of its own, and
  // that shop started; answers the box's text.
  std::string start_with_pending(const std::string& file) {
    const std::string live = shop_db();
    for (const char* suffix : {"", "-wal"})
      if (fs::exists(file + suffix)) fs::copy_file(file + suffix, live + ".restore" + suffix);
    return start_shop(live);
  }
  // Set aside by the start that finds it pending and refused when the owner chooses it (nothing
  // scheduled), both with the key and, when one is given, the same detail. In that order: the check of a
  // chosen file may merge the log beside it into it.
  void expect_refused(const std::string& file, const std::string& detail = "") {
    EXPECT_EQ(start_with_pending(file),
              "Восстановление не выполнено. Существующая база сохранена.\n\n"
              "Файл не является совместимой базой Varno." +
                  (detail.empty() ? "" : "\n" + detail));
    EXPECT_FALSE(fs::exists(shop_live() + ".restore"));
    const auto a = restore(file);
    EXPECT_EQ(a.error_message(), "backup.invalid_database") << a.value.dump();
    EXPECT_EQ(detail_of(a), detail);
    expect_nothing_scheduled();
  }
  // Scheduled as the command does it for a shop of its own, then installed by that shop's next start.
  void expect_restored(const std::string& file) {
    const std::string live = shop_db();
    backup::restore_backup(live, file);
    EXPECT_EQ(start_shop(live), "");
    EXPECT_FALSE(fs::exists(live + ".restore"));
    EXPECT_EQ(first_text(live, "SELECT price FROM products WHERE id = 'p1'"), "150");
  }
  std::string shop_live() const { return (dir_->path() / "shop" / "varno.db").string(); }
  // The answer of restore_from_backup for a file chosen in its dialog.
  test::Answer restore(const std::string& chosen) {
    login_as(owner_);
    app_.scripted_dialogs.answers = {fs::path(chosen)};
    return call("restore_from_backup");
  }
  // Nothing was scheduled, nothing left behind, the program keeps running.
  void expect_nothing_scheduled() {
    EXPECT_FALSE(fs::exists(db_path_ + ".restore"));
    for (const auto& name : entries(dir_->path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(app_.restarts, 0);
    EXPECT_FALSE(state_->pool->is_closed());
  }
};

// Each case is scheduled as the command does it, into a data folder of its own, and then installed as the
// next start does; a refused one is refused by both, naming the table whose value no reader can take.
TEST_F(RestoreForm, EveryStoredDecimalAndTimeMustReadAsTheProgramReadsIt) {
  struct Case {
    const char* name;
    std::string script;
    const char* table;  // the table the refusal names; null when the candidate is taken
  } cases[] = {
      {"as the program wrote it", "", nullptr},
      {"payments kept before the tendered amount was", "UPDATE sale_payments SET amount_tendered = ''", nullptr},
      {"a price the stock list cannot read", "UPDATE products SET price = 'abc'", "products"},
      {"an average cost with a comma", "UPDATE products SET avg_cost = '90,5'", "products"},
      {"a sale line's quantity that is empty", "UPDATE sale_lines SET quantity = ''", "sale_lines"},
      {"a tendered amount that is a word", "UPDATE sale_payments SET amount_tendered = 'много'", "sale_payments"},
      {"a stock movement of no number", "UPDATE stock_movements SET quantity = 'x'", "stock_movements"},
      {"a sale made at no time", "UPDATE sales SET created_at = 'вчера'", "sales"},
      {"a shift closed at a time of another form", "UPDATE shifts SET closed_at = '31.05.2024 19:00'", "shifts"},
      {"a lockout until a word", "UPDATE users SET pin_locked_until = 'завтра'", "users"},
  };
  const fs::path shop = dir_->path() / "shop";
  const std::string live = (shop / "varno.db").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(shop);
    fs::create_directories(shop);
    const std::string file = candidate(c.script);
    try {
      backup::restore_backup(live, file);
      EXPECT_FALSE(c.table) << "taken";
    } catch (const AppError& e) {
      ASSERT_TRUE(c.table) << e.display();
      EXPECT_EQ(e, AppError::validation("backup.invalid_database"));
      EXPECT_NE(e.detail().find(std::string("В таблице ") + c.table + " "), std::string::npos) << e.detail();
      EXPECT_FALSE(fs::exists(live + ".restore"));
      // Put in place by hand, the start-up's check refuses it all the same.
      fs::copy_file(file, live + ".restore");
      try {
        backup::apply_pending_restore(live);
        ADD_FAILURE() << "installed";
      } catch (const AppError& at_start) {
        EXPECT_EQ(at_start.detail(), e.detail());
      }
      EXPECT_FALSE(fs::exists(live));
      continue;
    }
    backup::apply_pending_restore(live);
    EXPECT_EQ(first_text(live, "SELECT group_concat(amount || '/' || amount_tendered) FROM sale_payments"),
              c.script.empty() ? "300/500" : "300/");
  }
}

TEST_F(RestoreForm, PlantedPlannerStatisticsNeverReachTheLiveFile) {
  // 52 rows of statistics that tell the planner every table is huge and every index useless.
  std::string plant = "ANALYZE;";
  for (int i = 0; i < 52; ++i)
    plant += "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES ('sales', 'idx_sales_created', '" +
             std::to_string(1000000 + i) + " 1000000');";
  const std::string file = candidate(plant);
  ASSERT_GE(std::stoi(first_text(file, "SELECT COUNT(*) FROM sqlite_stat1")), 52);
  const auto a = restore(file);
  ASSERT_TRUE(a.ok) << a.value.dump();
  const std::string stats = "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'sqlite_stat%'";
  EXPECT_EQ(first_text(db_path_ + ".restore", stats), "0");

  // The next start installs it; the live file holds the shop's rows and no statistics.
  state_->pool->close_and_wait();
  backup::apply_pending_restore(db_path_);
  EXPECT_EQ(first_text(db_path_, stats), "0");
  EXPECT_EQ(first_text(db_path_, "SELECT price FROM products WHERE id = 'p1'"), "150");

  // A pending file planted by hand with statistics of its own loses them at the start-up's check too.
  fs::copy_file(file, db_path_ + ".restore");
  backup::apply_pending_restore(db_path_);
  EXPECT_EQ(first_text(db_path_, stats), "0");
}

TEST_F(RestoreForm, AChosenFileThatIsNoBackupIsRefusedInWordsOfItsOwn) {
  const fs::path dir = dir_->path();
  struct Case {
    const char* name;
    std::function<std::string()> make;  // answers the chosen path
    const char* key;
    bool names_the_file;
  } cases[] = {
      {"a text file",
       [&] {
         write_file(dir / "notes.db", std::string(4096, 't'));
         return (dir / "notes.db").string();
       },
       "backup.invalid_database", false},
      {"a damaged database",
       [&] {
         sql("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
             "INSERT INTO units (id, name) SELECT 'u' || i, hex(randomblob(24)) FROM n");
         const std::string file = candidate();
         damage_root_page(file, "units");
         return file;
       },
       "backup.integrity_failed", false},
      {"a folder",
       [&] {
         fs::create_directory(dir / "folder.db");
         return (dir / "folder.db").string();
       },
       "backup.unreadable_file", true},
      // Opened for reading, a FIFO would wait for a writer for ever.
      {"a FIFO",
       [&] {
         EXPECT_EQ(::mkfifo((dir / "pipe.db").c_str(), 0600), 0);
         return (dir / "pipe.db").string();
       },
       "backup.unreadable_file", true},
      // A socket cannot be opened at all, by root neither (ENXIO).
      {"a socket",
       [&] {
         make_socket(dir / "sock.db");
         return (dir / "sock.db").string();
       },
       "backup.unreadable_file", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string chosen = c.make();
    const auto a = restore(chosen);
    EXPECT_EQ(a.error_type(), "Validation") << a.value.dump();
    EXPECT_EQ(a.error_message(), c.key);
    if (c.names_the_file) EXPECT_EQ(detail_of(a).rfind("Не удалось прочитать файл " + chosen + " (", 0), 0u) << a.value;
    expect_nothing_scheduled();
  }
  // A value no reader takes names its table on the screen.
  const auto a = restore(candidate("UPDATE products SET price = 'abc'"));
  EXPECT_EQ(a.error_message(), "backup.invalid_database");
  EXPECT_EQ(detail_of(a), "В таблице products есть значение, которое программа не может прочитать");
  expect_nothing_scheduled();
}

// An object of the candidate's given, in the schema table (as writable_schema allows), a name that SQLite
// keeps for its own.
std::string renamed(const std::string& create, const std::string& name) {
  return create + "; PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'planted', '" + name +
         "'), tbl_name = replace(tbl_name, 'planted', '" + name + "'), name = '" + name +
         "' WHERE name = 'planted'; PRAGMA writable_schema = OFF";
}

// Only an object with no SQL text is SQLite's own. A UNIQUE index on the payments' method passed off as a
// constraint's would refuse the day's second sale paid the same way; a view called sqlite_stat1 would feed
// the query planner.
TEST_F(RestoreForm, NoObjectOfTheCandidatesPassesAsSqlites) {
  const struct {
    const char* name;
    std::string script;
  } cases[] = {
      {"a UNIQUE partial index on the payments' method",
       renamed("CREATE UNIQUE INDEX planted ON sale_payments (payment_method_id) WHERE amount <> ''",
               "sqlite_autoindex_sale_payments_9")},
      {"a table", renamed("CREATE TABLE planted (name, seq)", "sqlite_sequence")},
      {"a statistics table defined otherwise", renamed("CREATE TABLE planted (tbl, idx, stat, x)", "sqlite_stat1")},
      {"an index", renamed("CREATE INDEX planted ON units (name)", "sqlite_autoindex_units_9")},
      {"a trigger", renamed("CREATE TRIGGER planted AFTER INSERT ON sales BEGIN DELETE FROM units; END",
                            "sqlite_autoindex_sales_9")},
      {"a view", renamed("CREATE VIEW planted AS SELECT 'sales' AS tbl, NULL AS idx, '1' AS stat", "sqlite_stat1")},
  };
  for (const auto& c : cases) {
    for (const bool in_log : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (in_log ? ", in the candidate's log" : ""));
      expect_refused(candidate(c.script, in_log));
    }
    // The live file's own log, tried in a copy before a start replays it, is held to the same rule.
    SCOPED_TRACE(std::string(c.name) + ", in the live file's log");
    const std::string live = shop_db();
    fs::copy_file(candidate(), live);
    run_in_log(live, c.script);
    const auto trial = db::wal::try_in_copy(live, live + "-wal");
    EXPECT_EQ(trial.outcome, db::wal::Trial::Unsound) << trial.detail;
    EXPECT_EQ(trial.finding, db::wal::Trial::Stranger) << trial.detail;
  }
  // The program's own backup, with rows of its own in its log too, is taken.
  expect_restored(candidate());
  expect_restored(candidate("INSERT INTO units (id, name) VALUES ('u2', 'кг')", /*in_log=*/true));
  EXPECT_EQ(first_text(shop_live(), "SELECT name FROM units WHERE id = 'u2'"), "кг");
}

// The header's suggested page cache (offset 48, PRAGMA default_cache_size).
std::uint32_t header_cache_size(const std::string& file) {
  const std::string header = read_file(file).substr(48, 4);
  std::uint32_t n = 0;
  for (unsigned char c : header) n = n << 8 | c;
  return n;
}

// A page size, text encoding or auto-vacuum mode stays with the file until it is rebuilt: one other than a
// new file's is refused naming it. The suggested page cache is set back in the copy, and reaches no
// connection of the program in any case.
TEST_F(RestoreForm, TheInstalledFilesHeaderIsANewFilesOwn) {
  const std::string utf16 = folder() + "/utf16.db";
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(utf16.c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(raw, "PRAGMA encoding = 'UTF-16le'; CREATE TABLE t (x); DROP TABLE t", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(raw);
    db::init_database(utf16)->close_and_wait();
    ASSERT_EQ(first_text(utf16, "PRAGMA encoding"), "UTF-16le");
  }
  const struct {
    const char* name;
    std::function<std::string()> make;
    const char* detail;
  } cases[] = {
      {"a page size of 65536",
       [&] { return candidate("PRAGMA journal_mode = DELETE; PRAGMA page_size = 65536; VACUUM"); },
       "Параметр файла page_size равен 65536, а программа создаёт базы с page_size = 4096"},
      {"another text encoding", [&] { return utf16; },
       "Параметр файла encoding равен UTF-16le, а программа создаёт базы с encoding = UTF-8"},
      {"full auto-vacuum", [&] { return candidate("PRAGMA journal_mode = DELETE; PRAGMA auto_vacuum = FULL; VACUUM"); },
       "Параметр файла auto_vacuum равен full, а программа создаёт базы с auto_vacuum = none"},
      {"incremental auto-vacuum",
       [&] { return candidate("PRAGMA journal_mode = DELETE; PRAGMA auto_vacuum = INCREMENTAL; VACUUM"); },
       "Параметр файла auto_vacuum равен incremental, а программа создаёт базы с auto_vacuum = none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused(c.make(), c.detail);
  }

  // Two billion pages suggested: scheduled and installed with a new file's header, and put in place by hand
  // as well.
  const std::string planted = candidate("PRAGMA default_cache_size = 2000000000");
  ASSERT_EQ(header_cache_size(planted), 2000000000u);
  const std::string planted_copy = folder() + "/planted.db";
  fs::copy_file(planted, planted_copy);
  expect_restored(planted);
  EXPECT_EQ(header_cache_size(shop_live()), 0u);
  EXPECT_EQ(start_with_pending(planted_copy), "");
  EXPECT_EQ(header_cache_size(shop_live()), 0u);

  // Planted in the live file itself, it reaches none of the pool's connections, nor a connection of its own.
  db::Connection::open(shop_live(), false)->exec_script("PRAGMA default_cache_size = 2000000000");
  auto pool = db::init_database(shop_live());
  {
    auto first = pool->acquire();
    auto second = pool->acquire();
    for (auto* conn : {&first.get(), &second.get()}) {
      auto st = conn->prepare("PRAGMA cache_size");
      ASSERT_TRUE(st.step());
      EXPECT_EQ(st.int64(0), -2000);
    }
  }
  pool->close_and_wait();
  EXPECT_EQ(first_text(shop_live(), "PRAGMA cache_size"), "-2000");
}

// The lockout's count and deadline as the login writes them. A count far below 0 would let a billion wrong
// PINs pass before the first lockout.
TEST_F(RestoreForm, TheLockoutsCountersAreWhatTheLoginWrites) {
  const std::string owner_row = " WHERE id = '" + owner_ + "'";
  for (const char* set :
       {"pin_failed_count = -1000000000", "pin_failed_count = -1", "pin_failed_count = 2147483648",
        "pin_failed_count = 4.5", "pin_failed_count = 'x'", "pin_locked_until = -1",
        "pin_locked_until = 9007199254740993", "pin_locked_until = 1717187430.5", "pin_locked_until = x'00'"}) {
    SCOPED_TRACE(set);
    expect_refused(candidate(std::string("UPDATE users SET ") + set + owner_row),
                   "В таблице users есть значение, которое программа не может прочитать");
  }

  // A lockout running in the program's own file, one set while the clock ran ahead and the ends of the
  // ranges are all taken as they are.
  sql("UPDATE users SET pin_hash = '" + users::hash_pin(owner_, "1234") + "'" + owner_row);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(call("authenticate", {{"userId", owner_}, {"pin", "0000"}}).error_message(), "Неверный PIN-код");
  sql("UPDATE users SET pin_failed_count = 2147483647, pin_locked_until = 9007199254740992 WHERE id = '" + cashier_ +
      "'");
  sql("INSERT INTO users (id, name, role, pin_hash, pin_failed_count, pin_locked_until) VALUES ('ahead', 'Ahead', "
      "'cashier', '', 10, " +
      std::to_string(kLateEvening + 400 * 86400) + ")");
  const std::string counters =
      "SELECT group_concat(pin_failed_count || '/' || pin_locked_until, ' ') FROM "
      "(SELECT * FROM users WHERE pin_locked_until IS NOT NULL ORDER BY pin_failed_count)";
  const std::string before = scalar(counters);
  ASSERT_EQ(before, "5/" + std::to_string(kLateEvening + 30) + " 10/" + std::to_string(kLateEvening + 400 * 86400) +
                        " 2147483647/9007199254740992");
  expect_restored(candidate());
  EXPECT_EQ(first_text(shop_live(), counters), before);
}

}  // namespace
}  // namespace varno
