// The backup suites' fixture: a live database with an owner, a cashier and a unit, the local zone five
// hours east of UTC and the clock at a late evening that is already the next local day; and small file
// helpers.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/time.h"
#include "db/sqlite.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The cell pointers of the table's root page in the database file point past the page's end: a page that
// is not what SQLite wrote.
inline void damage_root_page(const std::string& file, const std::string& table) {
  std::int64_t page_size = 0, root = 0;
  {
    auto conn = db::Connection::open(file, false);
    auto size = conn->prepare("PRAGMA page_size");
    size.step();
    page_size = size.int64(0);
    auto st = conn->prepare("SELECT rootpage FROM sqlite_master WHERE name = ?");
    st.bind(1, table);
    st.step();
    root = st.int64(0);
  }
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp((root - 1) * page_size + 12);
  f.write(std::string(16, '\xff').data(), 16);
}

// A socket bound at `path` (and left there, closed): something a file step must not take for a file.
void make_socket(const fs::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.string().copy(addr.sun_path, sizeof addr.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
  ::close(fd);
}

// 2024-05-31T20:30:00Z, which is already 2024-06-01 five hours east of UTC.
constexpr std::int64_t kLateEvening = 1717187400;

class BackupTest : public test::DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    setenv("TZ", "KZT-5", 1);
    tzset();
    timeutil::set_clock_for_tests([] { return kLateEvening; });
    owner_ = add_user("Владелец", "owner");
    cashier_ = add_user("Касса", "cashier");
    sql("INSERT INTO units (id, name) VALUES ('u1', 'шт')");
  }
  void TearDown() override {
    timeutil::set_clock_for_tests(nullptr);
    unsetenv("TZ");
    tzset();
    DbFixture::TearDown();
  }
  std::string folder() const { return dir_->path().string(); }
  std::string owner_, cashier_;
};

}  // namespace
}  // namespace varno
