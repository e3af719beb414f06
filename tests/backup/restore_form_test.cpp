// A restore takes a backup only in the form the program writes: planted planner statistics are dropped,
// a stored decimal or time that the program's readers would refuse refuses the candidate naming its table,
// and a chosen file that is no database, is damaged or cannot be read says so in words of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "backup/backup_fixture.h"
#include "db/init.h"
#include "db/sqlite.h"
#include "modules/backup/restore_at_start.h"
#include "modules/backup/service.h"
#include "modules/backup/snapshot.h"

namespace varno {
namespace {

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
  // A backup of the live file with `script` run on it.
  std::string candidate(const std::string& script = "") {
    const std::string file = folder() + "/candidate.db";
    backup::remove_database_file(file);
    backup::create_backup(*state_->pool, db_path_, file);
    if (!script.empty()) db::Connection::open(file, false)->exec_script(script);
    return file;
  }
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

std::string detail_of(const test::Answer& a) { return a.value.value("detail", ""); }

std::string first_text(const std::string& file, const std::string& query) {
  auto conn = db::Connection::open(file, false);
  auto st = conn->prepare(query);
  return st.step() ? st.opt_text(0).value_or("") : "";
}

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

}  // namespace
}  // namespace varno
