// A small disk through the real start-up: the daily backup is not written when it would leave less free
// space than its margin (and the owner is told how much is left and where the earlier copies lie, nothing
// being deleted), and a sale, a document, a login or the start itself refused for lack of space says that
// the disk is full, with nothing half-written. The file system is a tmpfs mounted by the test, which needs
// root; elsewhere the tests are skipped.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "app/command_table.h"
#include "app/startup.h"
#include "core/app_error.h"
#include "modules/backup/space.h"
#include "modules/users/pin.h"
#include "startup/startup_support.h"
#include "support/fixture.h"
#include "support/small_disk.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::kMiB;
using test::SmallDisk;

constexpr const char* kOwner = "01J0000000000000000000USER";

class DiskSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = std::make_unique<SmallDisk>(tmp_ / "disk", 48 * kMiB);
    if (!disk_->mounted()) GTEST_SKIP() << "no tmpfs could be mounted here (" << disk_->why() << "); run as root";
  }
  void TearDown() override { disk_.reset(); }

  fs::path root() const { return disk_->path(); }
  fs::path data_dir() const { return root() / "xdg" / "data" / "kz.varno.pos"; }
  std::string db() const { return (data_dir() / "varno.db").string(); }

  // A fresh data folder with the shop's database, grown to about `grow_to` bytes by units of long names (about a
  // kilobyte each with their index), and an earlier day's backup with its record.
  void make_shop(std::uint64_t grow_to = 0) {
    disk_->make_room();
    fs::remove_all(root() / "xdg");
    fs::create_directories(data_dir());
    test::make_database(db(), "Владелец");
    if (grow_to > 0) {
      const std::uint64_t rows = grow_to / 1000;
      test::tamper(db(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(rows) +
                             ") INSERT INTO units (id, name) SELECT printf('%026d', i), hex(randomblob(150)) FROM n;");
    }
    test::write_file(data_dir() / "varno_backup_2020-01-01.db", "an earlier day's copy");
    test::write_file(data_dir() / "varno_last_backup.txt",
                     "2020-01-01\n" + (data_dir() / "varno_backup_2020-01-01.db").string() + "\n");
  }

  // A database write refused for lack of space: it says the disk is full and names the data folder.
  void expect_disk_full(const test::Answer& a) const {
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.error_type(), "Database");
    EXPECT_EQ(a.error_message().rfind(std::string(kDiskFullText) + ": в папке " + data_dir().string() +
                                          " не осталось свободного места (error returned from database: (code: 13)",
                                      0),
              0u)
        << a.error_message();
  }

  test::TempDir tmp_;
  std::unique_ptr<SmallDisk> disk_;
};

TEST_F(DiskSpace, TheDailyBackupIsWrittenOnlyWhenItLeavesItsMargin) {
  struct Case {
    const char* name;
    std::uint64_t grow_to;  // the database's size, about
    std::uint64_t floor;    // the margin's floor for the case
    std::int64_t slack;     // free space beyond the copy and the margin (negative: short of it)
    bool written;
  };
  const Case cases[] = {
      {"the copy and the floor fit", 0, 6 * kMiB, 512 * 1024, true},
      {"the floor would not be left", 0, 6 * kMiB, -512 * 1024, false},
      {"twice the database would not be left", 4 * kMiB, kMiB, -512 * 1024, false},
      {"twice the database is left", 4 * kMiB, kMiB, 512 * 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedEnv floor(backup::kBackupFreeFloorVariable, std::to_string(c.floor));
    make_shop(c.grow_to);
    const std::uint64_t size = fs::file_size(db());
    const std::uint64_t needed = size + std::max(2 * size, c.floor);
    disk_->leave_free(needed + c.slack);
    const std::string record = test::file_bytes(data_dir() / "varno_last_backup.txt");
    const std::uint64_t filler = fs::file_size(disk_->filler());
    std::cout << "[ figures  ] " << c.name << ": database " << size << " B, free before the start "
              << disk_->available() << " B, needed " << needed << " B\n";

    test::Running program(root());
    ASSERT_TRUE(program.started());
    program.login_as(kOwner);
    const test::Answer space = program.call("get_backup_space");
    const test::Answer daily = program.call("auto_backup");
    const auto backups = test::names_with_prefix(data_dir(), "varno_backup_");
    if (c.written) {
      EXPECT_TRUE(daily.ok) << daily.value.dump();
      ASSERT_EQ(backups.size(), 2u);
      EXPECT_NE(test::file_bytes(data_dir() / "varno_last_backup.txt"), record);
    } else {
      EXPECT_FALSE(daily.ok);
      EXPECT_EQ(daily.error_message().rfind("Ежедневная резервная копия не создана: на диске свободно ", 0), 0u)
          << daily.error_message();
      EXPECT_NE(daily.error_message().find("Прежние копии лежат в папке " + data_dir().string()), std::string::npos);
      ASSERT_TRUE(space.ok);
      ASSERT_TRUE(space.value.is_object()) << space.value.dump();
      EXPECT_EQ(space.value["needed_bytes"].get<std::uint64_t>(), needed);
      EXPECT_LT(space.value["free_bytes"].get<std::uint64_t>(), needed);
      EXPECT_EQ(space.value["folder"], data_dir().string());
      std::cout << "[ figures  ] " << c.name << ": the owner reads free " << space.value["free_bytes"] << " B of "
                << needed << " B\n";
      EXPECT_EQ(backups, std::vector<std::string>{"varno_backup_2020-01-01.db"});
      EXPECT_EQ(test::file_bytes(data_dir() / "varno_last_backup.txt"), record);
    }
    // Nothing of the owner's and no earlier copy is removed to make room.
    EXPECT_EQ(test::file_bytes(data_dir() / "varno_backup_2020-01-01.db"), "an earlier day's copy");
    EXPECT_EQ(fs::file_size(disk_->filler()), filler);
  }
}

TEST_F(DiskSpace, TheOwnerAloneIsToldOfTheShortageAndRoomEndsIt) {
  test::ScopedEnv floor(backup::kBackupFreeFloorVariable, std::to_string(8 * kMiB));
  make_shop();
  test::tamper(db(),
               "INSERT INTO users (id, name, role, pin_hash) VALUES ('01J000000000000000CASHIER0', 'Айгуль', "
               "'cashier', '')");
  disk_->leave_free(4 * kMiB);
  test::Running program(root());
  ASSERT_TRUE(program.started());
  program.login_as("01J000000000000000CASHIER0");
  EXPECT_EQ(program.call("get_backup_space").error_message(), "errors.access_denied");
  program.login_as(kOwner);
  EXPECT_TRUE(program.call("get_backup_space").value.is_object());
  disk_->make_room();
  const test::Answer after = program.call("get_backup_space");
  EXPECT_TRUE(after.ok);
  EXPECT_TRUE(after.value.is_null()) << after.value.dump();
  EXPECT_TRUE(program.call("auto_backup").ok);
  EXPECT_EQ(test::names_with_prefix(data_dir(), "varno_backup_").size(), 2u);
}

TEST_F(DiskSpace, AWriteRefusedForLackOfSpaceSaysTheDiskIsFull) {
  make_shop();
  // One wrong attempt before: the login that follows has a count to clear, so it must write.
  test::tamper(db(), "UPDATE users SET pin_failed_count = 1, pin_hash = '" + users::hash_pin(kOwner, "1234") +
                         "';"
                         "INSERT INTO units (id, name) VALUES ('01J0000000000000000000UNIT', 'шт');"
                         "INSERT INTO payment_methods (id, name, is_cash) VALUES ('01J00000000000000000000CASH', "
                         "'Наличные', 1);"
                         "INSERT INTO products (id, name, unit_id, price) VALUES ('01J000000000000000PRODUCT1', "
                         "'Хлеб', '01J0000000000000000000UNIT', '150');"
                         "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type) VALUES "
                         "('01J000000000000000MOVEMENT', '01J000000000000000PRODUCT1', '100', '90', 'receipt');");
  test::Running program(root());
  ASSERT_TRUE(program.started());
  program.login_as(kOwner);
  const test::Answer shift = program.call("open_shift", {{"userId", kOwner}});
  ASSERT_TRUE(shift.ok) << shift.value.dump();
  const json sale = {
      {"shiftId", shift.value["id"]},
      {"lines", {{{"productId", "01J000000000000000PRODUCT1"}, {"quantity", "2"}, {"pricePerUnit", "150"}}}},
      {"payments", {{{"paymentMethodId", "01J00000000000000000000CASH"}, {"amount", "300"}, {"amountTendered", ""}}}},
      {"allowNegativeStock", false}};
  // The log emptied first, so that every write must take new space rather than reuse the log's own.
  test::query_text(db(), "PRAGMA wal_checkpoint(TRUNCATE)");
  disk_->fill_up();
  std::cout << "[ figures  ] free when the writes were refused: " << disk_->available() << " B\n";

  struct Case {
    const char* name;
    const char* command;
    json args;
  };
  const Case cases[] = {
      {"a sale", "create_sale", sale},
      {"a goods receipt",
       "receive_goods",
       {{"lines", {{{"productId", "01J000000000000000PRODUCT1"}, {"quantity", "5"}, {"costPerUnit", "90"}}}}}},
      {"a login", "authenticate", {{"userId", kOwner}, {"pin", "1234"}}},
      {"a wrong PIN, whose count cannot be kept", "authenticate", {{"userId", kOwner}, {"pin", "9999"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::Answer a = program.call(c.command, c.args);
    expect_disk_full(a);
  }
  // With room again the same sale goes through, and only it is in the file.
  disk_->make_room();
  program.login_as(kOwner);
  EXPECT_TRUE(program.call("create_sale", sale).ok);
  EXPECT_EQ(test::query_text(db(), "SELECT COUNT(*) FROM sales"), "1");
  EXPECT_EQ(test::query_text(db(), "SELECT COUNT(*) FROM sale_lines"), "1");
  EXPECT_EQ(test::query_text(db(), "SELECT COUNT(*) FROM receipts"), "0");
  EXPECT_EQ(test::query_text(db(), "SELECT pin_failed_count FROM users"), "1");
  EXPECT_EQ(test::query_text(db(), "SELECT SUM(quantity) FROM stock_movements"), "98");
  EXPECT_EQ(test::query_text(db(), "PRAGMA integrity_check"), "ok");
}

// Whoever fills the disk must not be able to try PINs without a count: with no room for the attempt, no PIN
// is judged, wrong or right, and the refusal says that the disk is full, naming the data folder; with room
// again the count goes on from where it was. Once with the disk filled just after a start, before anything
// was written, once with the log emptied by a checkpoint after a login.
TEST_F(DiskSpace, APinIsJudgedOnlyWhenItsAttemptCanBeRecorded) {
  struct Case {
    const char* name;
    bool login_first;
    int count_before;
  };
  const Case cases[] = {
      {"the disk filled just after a start", false, 0},
      {"the log emptied by a checkpoint after a login, three wrong PINs before", true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make_shop();
    test::tamper(db(), "UPDATE users SET pin_hash = '" + users::hash_pin(kOwner, "1234") + "'");
    test::Running program(root());
    ASSERT_TRUE(program.started());
    if (c.login_first) {
      ASSERT_TRUE(program.call("authenticate", {{"userId", kOwner}, {"pin", "1234"}}).ok);
      for (int i = 0; i < c.count_before; ++i) program.call("authenticate", {{"userId", kOwner}, {"pin", "0000"}});
      test::query_text(db(), "PRAGMA wal_checkpoint(TRUNCATE)");
    }
    ASSERT_EQ(test::query_text(db(), "SELECT pin_failed_count FROM users"), std::to_string(c.count_before));
    disk_->fill_up();
    std::cout << "[ figures  ] " << c.name << ": free when the attempts came " << disk_->available()
              << " B, the log's record " << (fs::exists(data_dir() / "varno.db-wal-id") ? "there" : "not made yet")
              << "\n";

    for (const char* pin : {"0000", "1234", "1111", "1234", "2222", "1234"}) {
      SCOPED_TRACE(pin);
      const test::Answer a = program.call("authenticate", {{"userId", kOwner}, {"pin", pin}});
      expect_disk_full(a);
    }
    disk_->make_room();
    EXPECT_EQ(test::query_text(db(), "SELECT pin_failed_count FROM users"), std::to_string(c.count_before));
    EXPECT_EQ(test::query_text(db(), "SELECT pin_locked_until IS NULL FROM users"), "1");
    for (int n = c.count_before + 1; n <= 5; ++n) {
      const test::Answer a = program.call("authenticate", {{"userId", kOwner}, {"pin", "0000"}});
      EXPECT_EQ(a.error_message(), "Неверный PIN-код");
      EXPECT_EQ(test::query_text(db(), "SELECT pin_failed_count FROM users"), std::to_string(n));
    }
    const test::Answer locked = program.call("authenticate", {{"userId", kOwner}, {"pin", "1234"}});
    EXPECT_EQ(locked.error_message().rfind("TOO_MANY_ATTEMPTS:", 0), 0u) << locked.error_message();
  }
}

// A first launch on an empty folder, the disk then filled before anything else is written: the first write
// (the owner's first PIN) says that the disk is full and names the data folder, and goes through once
// there is room.
TEST_F(DiskSpace, AFullDiskAtTheFirstWriteAfterAFirstLaunchSaysSo) {
  disk_->make_room();
  fs::remove_all(root() / "xdg");
  test::Running program(root());
  ASSERT_TRUE(program.started());
  const std::string owner = test::query_text(db(), "SELECT id FROM users");
  std::cout << "[ figures  ] the log's record there after the start: "
            << (fs::exists(data_dir() / "varno.db-wal-id") ? "yes" : "no") << "\n";
  disk_->fill_up();
  const test::Answer a = program.call("setup_initial_pin", {{"userId", owner}, {"newPin", "1234"}});
  expect_disk_full(a);
  disk_->make_room();
  EXPECT_TRUE(program.call("setup_initial_pin", {{"userId", owner}, {"newPin", "1234"}}).ok);
  EXPECT_TRUE(program.call("authenticate", {{"userId", owner}, {"pin", "1234"}}).ok);
}

TEST_F(DiskSpace, AStartOnAFullDiskSaysSoAndNamesTheFolder) {
  // Too little for the log's shared memory (32 KB) and its first pages.
  const std::uint64_t left[] = {0, 16 * 1024, 28 * 1024};
  for (std::uint64_t free_bytes : left) {
    SCOPED_TRACE(free_bytes);
    make_shop();
    const std::string before = test::file_bytes(db());
    if (free_bytes == 0)
      disk_->fill_up();
    else
      disk_->leave_free(free_bytes);
    std::cout << "[ figures  ] free at the start: " << disk_->available() << " B\n";
    test::Running program(root());
    EXPECT_FALSE(program.started());
    ASSERT_EQ(program.app().scripted_dialogs.shown.size(), 1u);
    const std::string text = program.app().scripted_dialogs.shown[0].text;
    EXPECT_EQ(text.rfind(std::string(kStartupFailureText) + "Database error: " + std::string(kDiskFullText) +
                             ": в папке " + data_dir().string() + " не осталось свободного места (",
                         0),
              0u)
        << text;
    EXPECT_EQ(test::file_bytes(db()), before);
  }
}

}  // namespace
}  // namespace varno
