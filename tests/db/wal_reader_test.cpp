// The log reader on logs that SQLite itself wrote, whole and damaged as a power cut or a careless copy
// leaves them: it must stop exactly where SQLite's recovery stops, at the last intact commit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/sqlite.h"
#include "db/wal_reader.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;
using db::wal::Identity;

constexpr std::uint32_t kPageSize = 4096;
constexpr std::size_t kFrame = db::wal::kFrameHeaderSize + kPageSize;

// A log of three commits, as bytes, with the frame count after each commit.
struct WrittenLog {
  std::string bytes;
  std::vector<std::uint32_t> frames_after;
};

WrittenLog write_log(const fs::path& dir) {
  const std::string path = (dir / "log.db").string();
  auto conn = db::Connection::open(path, true, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
  WrittenLog out;
  conn->exec_script("CREATE TABLE t (b BLOB)");
  for (int rows : {1, 3, 2}) {
    conn->exec_script("BEGIN");
    for (int i = 0; i < rows; ++i) conn->exec_script("INSERT INTO t VALUES (randomblob(3000))");
    conn->exec_script("COMMIT");
    out.frames_after.push_back(static_cast<std::uint32_t>((fs::file_size(path + "-wal") - 32) / kFrame));
  }
  out.bytes = test::file_bytes(path + "-wal");  // the connection is still open: nothing is checkpointed
  return out;
}

TEST(WalReader, StopsWhereSqlitesRecoveryStops) {
  test::TempDir tmp;
  const WrittenLog log = write_log(tmp.path());
  const std::uint32_t last = log.frames_after[2], before_last = log.frames_after[1];
  ASSERT_EQ(log.bytes.size(), 32 + last * kFrame);
  const std::size_t last_frame_at = 32 + (last - 1) * kFrame;
  struct Case {
    const char* name;
    std::string bytes;
    std::uint32_t committed;  // 0: replays nothing
  };
  auto cut = [&](std::size_t n) { return log.bytes.substr(0, log.bytes.size() - n); };
  auto flipped = [&](std::size_t at) {
    std::string b = log.bytes;
    b[at] = static_cast<char>(b[at] ^ 0x01);
    return b;
  };
  std::string other_salts = log.bytes;  // a frame of an earlier log left past the end of a restarted one
  other_salts[last_frame_at + db::wal::kFrameSaltsAt] ^= 0x40;
  const Case cases[] = {
      {"the whole log", log.bytes, last},
      {"the last commit's frame cut by 1 byte", cut(1), before_last},
      {"cut by 100 bytes", cut(100), before_last},
      {"cut by a page", cut(kPageSize), before_last},
      {"cut to its header", log.bytes.substr(0, 32), 0},
      {"a byte of the last page changed", flipped(last_frame_at + db::wal::kFrameHeaderSize + 10), before_last},
      {"the last frame of another log", other_salts, before_last},
      {"a damaged header", flipped(db::wal::kSalt2At), 0},
      {"an unknown format version", flipped(db::wal::kVersionAt + 3), 0},
      {"empty", "", 0},
  };
  const fs::path at = tmp / "copy-wal";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(at, c.bytes);
    const auto facts = db::wal::read_log(at.string());
    EXPECT_EQ(facts.committed, c.committed);
    EXPECT_EQ(facts.replays, c.committed != 0);
    if (c.committed == 0) continue;
    EXPECT_EQ(facts.page_size, kPageSize);
    EXPECT_EQ(facts.id, db::wal::identity_of_header(reinterpret_cast<const unsigned char*>(log.bytes.data())));
    // Every page's newest committed image lies within the frames replayed.
    for (const auto& [page, off] : facts.latest) EXPECT_LT(off, 32 + c.committed * kFrame) << page;
  }
  EXPECT_FALSE(db::wal::read_log((tmp / "missing-wal").string()).replays);
}

TEST(WalReader, ASuccessorHasBothCountersAdvancedAlike) {
  const Identity base{7, 1000, 55};
  struct Case {
    const char* name;
    Identity later;
    std::optional<std::uint32_t> restarts;
  };
  const Case cases[] = {
      {"the same log", base, std::nullopt},
      {"the next log", {8, 1001, 9}, 1},
      {"three restarts later", {10, 1003, 1}, 3},
      {"checkpoints advanced, salt not", {8, 1000, 9}, std::nullopt},
      {"salt advanced more than checkpoints", {8, 1002, 9}, std::nullopt},
      {"an earlier log", {6, 999, 55}, std::nullopt},
      {"another file's log", {0, 123456, 55}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(db::wal::restarts_between(base, c.later), c.restarts);
  }
  EXPECT_EQ(db::wal::restarts_between({0xffffffffu, 0xfffffffeu, 1}, {1, 0, 2}), 2u);
  // An earlier log is the later one's predecessor, never its successor.
  EXPECT_EQ(db::wal::restarts_between({6, 999, 55}, base), 1u);
}

}  // namespace
}  // namespace varno
