// The disk floor as statfs answers it, through the daily backup command: a file system that cannot say
// its size (0 blocks in all, as a FUSE file system without a statfs of its own answers) or whose space
// cannot be read lets the backup go ahead; only a size that says too little is free stops it. The answer
// is handed in through the space reader, since a test cannot mount such a file system here; the real
// small disk is the start-up suite's.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "core/time.h"
#include "modules/backup/space.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;

class BackupSpace : public test::DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    timeutil::set_clock_for_tests([] { return 1717187400; });
    login_as(add_user("Владелец", "owner"));
  }
  void TearDown() override {
    backup::set_space_reader_for_tests(nullptr);
    timeutil::set_clock_for_tests(nullptr);
    DbFixture::TearDown();
  }
};

TEST_F(BackupSpace, OnlyASizeThatSaysTooLittleIsFreeStopsTheDailyBackup) {
  struct Case {
    const char* name;
    fs::space_info space;  // capacity, free, available
    int error;             // statfs's errno, 0 for an answer
    bool written;
  };
  const Case cases[] = {
      {"0 blocks in all: the size cannot be read", {0, 0, 0}, 0, true},
      {"statfs fails", {0, 0, 0}, EIO, true},
      {"a disk with room", {100 * kGiB, 50 * kGiB, 50 * kGiB}, 0, true},
      {"a disk that says it is full", {100 * kGiB, 0, 0}, 0, false},
      {"a disk with less than the floor left for this account", {100 * kGiB, 2 * kGiB, kGiB / 2}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backup::set_space_reader_for_tests([&c](const fs::path&, std::error_code& ec) {
      ec = c.error ? std::error_code(c.error, std::system_category()) : std::error_code();
      return c.space;
    });
    fs::remove(dir_->path() / "varno_last_backup.txt");
    fs::remove(dir_->path() / "varno_backup_2024-05-31.db");
    fs::remove(dir_->path() / "varno_backup_2024-06-01.db");
    const test::Answer shortage = call("get_backup_space");
    const test::Answer daily = call("auto_backup");
    ASSERT_TRUE(shortage.ok);
    EXPECT_EQ(shortage.value.is_null(), c.written) << shortage.value.dump();
    EXPECT_EQ(daily.ok, c.written) << daily.value.dump();
    if (c.written) {
      ASSERT_TRUE(daily.value.is_object()) << daily.value.dump();
      EXPECT_TRUE(fs::exists(daily.value["last_backup_path"].get<std::string>()));
    } else {
      EXPECT_EQ(daily.error_message().rfind("Ежедневная резервная копия не создана", 0), 0u) << daily.error_message();
    }
  }
}

}  // namespace
}  // namespace varno
