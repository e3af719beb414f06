// The write-ahead log's checkpoint on the pool's own thread: commits of pooled connections ask for it and
// go on; a reader that holds an old state keeps its part of the log until it ends, after which the log is
// copied back without another commit; closing the pool leaves no connection of it open; and a checkpoint
// leaves the pool's locks on the file in place, so another process never takes the file for its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/init.h"
#include "support/fixture.h"

namespace varno {
namespace {

using test::TempDir;
using namespace std::chrono_literals;

// A limit for the waits only; the checkpoint takes milliseconds.
constexpr auto kPatience = 30s;

// About one page per row at SQLite's default page size, in one transaction.
void write_pages(db::Pool& pool, int pages) {
  auto conn = pool.acquire();
  db::Transaction tx(conn, db::Transaction::Mode::Immediate);
  for (int i = 0; i < pages; ++i) conn->execute("INSERT INTO filler (b) VALUES (randomblob(3500))");
  tx.commit();
}

std::shared_ptr<db::Pool> pool_in_wal(const std::string& path, db::PoolOptions opts) {
  opts.checkpoint_in_background = true;
  auto pool = db::Pool::open(path, opts);
  auto conn = pool->acquire();
  auto st = conn->prepare("PRAGMA journal_mode = WAL");
  EXPECT_TRUE(st.step());
  EXPECT_EQ(st.text(0), "wal");
  conn->exec_script("CREATE TABLE filler (b BLOB)");
  return pool;
}

TEST(CheckpointTest, TheProgramsPoolCopiesTheLogBackOnItsOwnThread) {
  TempDir dir;
  auto pool = db::init_database((dir / "varno.db").string());
  pool->acquire()->exec_script("CREATE TABLE filler (b BLOB)");
  write_pages(*pool, 1200);
  auto result = pool->wait_for_checkpoint(kPatience);
  EXPECT_GE(result.runs, 1u);
  EXPECT_GE(result.log_pages, 1200);
  EXPECT_EQ(result.copied_pages, result.log_pages);
  pool->close();
}

TEST(CheckpointTest, AReaderKeepsItsPartOfTheLogUntilItEnds) {
  TempDir dir;
  const std::string path = (dir / "x.db").string();
  db::PoolOptions opts;
  opts.checkpoint.pages = 50;
  opts.checkpoint.retry = 5ms;
  auto pool = pool_in_wal(path, opts);

  auto reader = db::Connection::open(path, false);
  reader->exec_script("BEGIN");
  {
    auto st = reader->prepare("SELECT COUNT(*) FROM filler");
    ASSERT_TRUE(st.step());
  }
  for (int i = 0; i < 4; ++i) write_pages(*pool, 40);  // every commit goes through while the reader reads
  auto held = pool->wait_for_checkpoint(kPatience);
  EXPECT_GE(held.log_pages, 160);
  EXPECT_LT(held.copied_pages, held.log_pages);

  reader->exec_script("COMMIT");
  // No commit follows: the retry alone copies the rest once the reader is gone.
  db::CheckpointResult after;
  for (int tries = 0; tries < 1000 && after.copied_pages != held.log_pages; ++tries)
    after = pool->wait_for_checkpoint(kPatience);
  EXPECT_EQ(after.log_pages, held.log_pages);
  EXPECT_EQ(after.copied_pages, held.log_pages);
  pool->close();
}

TEST(CheckpointTest, ClosingThePoolClosesTheCheckpointsConnection) {
  TempDir dir;
  const std::string path = (dir / "x.db").string();
  db::PoolOptions opts;
  opts.checkpoint.pages = 10;
  auto pool = pool_in_wal(path, opts);
  write_pages(*pool, 20);
  EXPECT_GE(pool->wait_for_checkpoint(kPatience).runs, 1u);
  pool->close();
  // Leaving write-ahead logging needs the file to itself, as a restore does.
  auto alone = db::Connection::open(path, false);
  auto st = alone->prepare("PRAGMA journal_mode = DELETE");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(0), "delete");
}

// Whether another process sees a lock of ours on SQLite's shared-lock bytes of the file (which every
// connection in write-ahead logging holds while it is open): asked from a forked child, since a process
// never sees its own locks.
bool another_process_sees_our_shared_lock(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(path.c_str(), O_RDONLY);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000 + 2;  // SQLite's PENDING_BYTE + 2: the shared range
    probe.l_len = 510;
    _exit(fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(CheckpointTest, ACheckpointKeepsThePoolsLocksOnTheFile) {
  TempDir dir;
  const std::string path = (dir / "x.db").string();
  auto pool = pool_in_wal(path, {});  // a checkpoint at 1000 pages, as the program's
  // A connection that has read holds its shared lock from then on.
  auto reader = pool->acquire();
  reader->exec_script("SELECT COUNT(*) FROM filler");
  ASSERT_TRUE(another_process_sees_our_shared_lock(path));
  // A log long enough for its copy to be paced (which begins after a few milliseconds).
  write_pages(*pool, 6000);
  EXPECT_GE(pool->wait_for_checkpoint(kPatience).runs, 1u);
  // Had the checkpoint closed a descriptor of the file, the lock would be gone, and another window closing
  // would take the file as its last user and delete the log under this one.
  EXPECT_TRUE(another_process_sees_our_shared_lock(path));
  pool->close();
}

}  // namespace
}  // namespace varno
