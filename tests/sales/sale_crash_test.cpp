// Crash safety: a child process sells in a loop and is killed with SIGKILL at a random point; after each
// kill every sale it was answered is in the file whole, and no sale is there in part; and the program's
// start after a kill takes the log the crash left for the file's own, also when another program wrote
// the same file meanwhile.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <tuple>

#include <fmt/format.h>

#include "app/startup.h"
#include "core/log.h"
#include "startup/power_cut.h"
#include "support/shop_fixture.h"

namespace varno::test {
namespace {

// Another program on the same file (an owner's script): it adds a row, says so, and waits 0-30 ms, again
// and again, through SQLite's own WAL coordination, until it is killed. Like any careful script it tries a
// row again when SQLite answers busy at once (as it may while a log is recovered beside a start); a row is
// said only once it is committed.
constexpr const char* kOutsideWriter = R"py(
import random, sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)
i = 0
while True:
    name = "снаружи %s %d" % (sys.argv[2], i)
    try:
        c.execute("INSERT INTO units (id, name) VALUES (?, ?)", ("OUT%s%018d" % (sys.argv[2], i), name))
    except sqlite3.OperationalError as e:
        if "locked" not in str(e) and "busy" not in str(e):
            raise
        if c.in_transaction:
            c.execute("ROLLBACK")
        time.sleep(0.01)
        continue
    print(name, flush=True)
    i += 1
    time.sleep(random.random() * 0.03)
)py";

class SaleCrashTest : public ShopFixture {
 protected:
  struct Child {
    pid_t pid;
    FILE* out;
  };

  // Runs `argv` (a program found on PATH or by its path) with its output on a pipe and child_env_ set.
  Child spawn(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      for (const auto& [name, value] : child_env_) setenv(name.c_str(), value.c_str(), 1);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(fds[1]);
    return {pid, fdopen(fds[0], "r")};
  }

  // The outside writer on the file, its rows tagged `tag`.
  std::pair<pid_t, FILE*> outside_writer(const std::string& tag) {
    Child c = spawn({"python3", "-c", kOutsideWriter, db_path_, tag});
    return {c.pid, c.out};
  }

  Child start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VARNO_SALES_CRASH_CHILD};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn(std::move(argv));
  }

  // Starts the child, reads the ids of `answers` sales, runs `meanwhile` while it goes on selling, kills it
  // somewhere inside the next sales, and answers every id it printed.
  std::vector<std::string> sell_until_killed(const std::vector<std::string>& args, int answers, int delay_us,
                                             const std::function<void()>& meanwhile = {}) {
    std::vector<std::string> answered;
    Child child = start(args);
    for (int i = 0; i < answers; ++i) {
      auto id = read_line(child.out);
      if (!id || id->rfind("ERR", 0) == 0) {
        ADD_FAILURE() << (id ? *id : "child ended");
        break;
      }
      answered.push_back(*id);
    }
    if (meanwhile) meanwhile();
    usleep(delay_us);
    kill(child.pid, SIGKILL);
    while (auto id = read_line(child.out)) answered.push_back(*id);
    std::fclose(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    return answered;
  }

  // Every sale answered is in the file with all its `lines` lines.
  static void expect_lines(db::Connection& conn, const std::vector<std::string>& answered, int lines) {
    for (const auto& id : answered) {
      auto st = conn.prepare("SELECT COUNT(*) FROM sale_lines WHERE sale_id = ?");
      st.bind(1, id);
      ASSERT_TRUE(st.step());
      EXPECT_EQ(st.int64(0), lines) << id;
    }
  }

  std::vector<std::pair<std::string, std::string>> child_env_;  // set in the child before it runs

  static std::optional<std::string> read_line(FILE* f) {
    char buf[256];
    if (!std::fgets(buf, sizeof buf, f)) return std::nullopt;
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
};

TEST_F(SaleCrashTest, EveryAnsweredSaleIsWholeAfterAKill) {
  set_block_zero_stock("false");
  std::string shift = open_shift_as(cashier_);
  std::vector<std::string> products = {add_product("А", "100"), add_product("Б", "100"), add_product("В", "100")};
  std::vector<std::string> args = {db_path_, cashier_, shift, cash_};
  args.insert(args.end(), products.begin(), products.end());
  std::mt19937 rng(std::random_device{}());
  std::vector<std::string> answered;

  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // Let it answer a random number of sales, then kill it somewhere inside the next ones.
    auto sold = sell_until_killed(args, std::uniform_int_distribution<int>(1, 30)(rng),
                                  std::uniform_int_distribution<int>(0, 3000)(rng));
    ASSERT_FALSE(HasFailure());
    answered.insert(answered.end(), sold.begin(), sold.end());

    for (const auto& id : answered) {
      EXPECT_EQ(count("SELECT COUNT(*) FROM sales WHERE id = '" + id + "'"), 1) << id;
      EXPECT_EQ(count("SELECT COUNT(*) FROM sale_lines WHERE sale_id = '" + id + "'"), 3) << id;
      EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE document_id = '" + id + "'"), 3) << id;
      EXPECT_EQ(count("SELECT COUNT(*) FROM sale_payments WHERE sale_id = '" + id + "'"), 1) << id;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM sales s WHERE "
                    "(SELECT COUNT(*) FROM sale_lines l WHERE l.sale_id = s.id) <> 3 OR "
                    "(SELECT COUNT(*) FROM stock_movements m WHERE m.document_id = s.id) <> 3 OR "
                    "(SELECT COUNT(*) FROM sale_payments p WHERE p.sale_id = s.id) <> 1"),
              0);
    // Nor a line, movement or payment without its sale.
    EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM sale_lines WHERE sale_id NOT IN (SELECT id FROM sales)) + "
                    "(SELECT COUNT(*) FROM sale_payments WHERE sale_id NOT IN (SELECT id FROM sales)) + "
                    "(SELECT COUNT(*) FROM stock_movements WHERE movement_type = 'sale' AND "
                    "document_id NOT IN (SELECT id FROM sales))"),
              0);
    EXPECT_EQ(scalar("PRAGMA integrity_check"), "ok");
  }
  // At most the one sale in flight at each kill may have committed without its answer being read.
  EXPECT_GE(count("sales"), static_cast<std::int64_t>(answered.size()));
  EXPECT_LE(count("sales"), static_cast<std::int64_t>(answered.size()) + 8);
}

TEST_F(SaleCrashTest, TheStartAfterAKillReplaysTheLogTheCrashLeft) {
  set_block_zero_stock("false");
  std::string shift = open_shift_as(cashier_);
  std::vector<std::string> args = {db_path_, cashier_, shift, cash_, add_product("А", "100"), add_product("Б", "100")};
  // Only the children and the program's starts hold the file.
  state_->pool->close_and_wait();
  std::mt19937 rng(std::random_device{}());
  int units = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // From the second round on, a second window starts on the same folder while the first sells, writes
    // beside it and closes again before the first is killed.
    auto second_window = [&] {
      ScriptedApp app;
      std::shared_ptr<db::Pool> pool;
      ASSERT_NO_THROW(pool = startup_init(db_path_, app));
      for (int i = 0; i < 20; ++i, ++units)
        pool->acquire()->execute("INSERT INTO units (id, name) VALUES (?, ?)", new_ulid(), fmt::format("ед {}", units));
      pool->close_and_wait();
    };
    // Enough sales for the log to be copied back and begun anew more than once before the kill.
    auto answered = sell_until_killed(args, std::uniform_int_distribution<int>(150, 300)(rng),
                                      std::uniform_int_distribution<int>(0, 3000)(rng),
                                      round == 0 ? std::function<void()>{} : second_window);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(std::filesystem::exists(db_path_ + "-wal"));
    ScriptedApp app;
    std::shared_ptr<db::Pool> pool;
    ASSERT_NO_THROW(pool = startup_init(db_path_, app));
    {
      auto conn = pool->acquire();
      expect_lines(*conn, answered, 2);
      auto st = conn->prepare(
          "SELECT (SELECT COUNT(*) FROM units WHERE name LIKE 'ед %') || ' ' || "
          "(SELECT integrity_check FROM pragma_integrity_check)");
      ASSERT_TRUE(st.step());
      EXPECT_EQ(st.text(0), fmt::format("{} ok", units));
    }
    pool->close_and_wait();
  }
}

TEST_F(SaleCrashTest, AKillWhileAnotherProgramWritesTheFileLosesNothingAtTheNextStart) {
  set_block_zero_stock("false");
  std::string shift = open_shift_as(cashier_);
  std::vector<std::string> args = {db_path_, cashier_, shift, cash_, add_product("А", "100"), add_product("Б", "100")};
  state_->pool->close_and_wait();
  std::mt19937 rng(std::random_device{}());
  std::vector<std::string> outside;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    pid_t writer = 0;
    FILE* writer_out = nullptr;
    auto start_writer = [&] {
      std::tie(writer, writer_out) = outside_writer(std::to_string(round));
      // Both write from here on.
      auto first = read_line(writer_out);
      ASSERT_TRUE(first) << "the outside writer did not start";
      outside.push_back(*first);
    };
    auto answered = sell_until_killed(args, std::uniform_int_distribution<int>(50, 200)(rng),
                                      std::uniform_int_distribution<int>(0, 30000)(rng), [&] {
                                        start_writer();
                                        usleep(std::uniform_int_distribution<int>(0, 200000)(rng));
                                      });
    ASSERT_TRUE(writer_out);
    // Killed too, after the program or at the same moment.
    kill(writer, SIGKILL);
    while (auto name = read_line(writer_out)) outside.push_back(*name);
    std::fclose(writer_out);
    waitpid(writer, nullptr, 0);
    ASSERT_FALSE(HasFailure());

    ScriptedApp app;
    std::shared_ptr<db::Pool> pool;
    ASSERT_NO_THROW(pool = startup_init(db_path_, app));
    {
      auto conn = pool->acquire();
      expect_lines(*conn, answered, 2);
      for (const auto& name : outside) {
        auto st = conn->prepare("SELECT COUNT(*) FROM units WHERE name = ?");
        st.bind(1, name);
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.int64(0), 1) << name;
      }
      auto st = conn->prepare("PRAGMA integrity_check");
      ASSERT_TRUE(st.step());
      EXPECT_EQ(st.text(0), "ok");
    }
    pool->close_and_wait();
  }
}

}  // namespace
}  // namespace varno::test

namespace varno::test {
namespace {

// A power cut while another program writes the file: both run under a preloaded library that keeps only
// what they synced in the file's folder (tests/startup/power_cut_shim.c), both are killed, and the folder
// is rebuilt from what was synced alone. The record names the log another process began from the first
// commit this process makes into it, so the start after the cut takes the log for the file's own, without
// a check in a copy, nearly every time; and no answered sale is lost.
TEST_F(SaleCrashTest, AfterACutBesideAnotherWriterTheStartRarelyChecksTheLogInACopy) {
  set_block_zero_stock("false");
  std::string shift = open_shift_as(cashier_);
  std::vector<std::string> args = {db_path_, cashier_, shift, cash_, add_product("А", "100"), add_product("Б", "100")};
  state_->pool->close_and_wait();
  const std::filesystem::path dir = std::filesystem::canonical(std::filesystem::path(db_path_).parent_path());
  TempDir store_root;
  std::mt19937 rng(std::random_device{}());
  constexpr int kCuts = 24;
  int checked = 0;
  std::vector<std::string> answered;
  for (int round = 0; round < kCuts; ++round) {
    SCOPED_TRACE(round);
    const std::filesystem::path store = store_root / std::to_string(round);
    std::filesystem::create_directories(store);
    child_env_ = {{"LD_PRELOAD", preload_with(POWER_CUT_SHIM)},
                  {"POWER_CUT_DIR", dir.string()},
                  {"POWER_CUT_STORE", store.string()}};
    const auto before = folder_state(dir);
    pid_t writer = 0;
    FILE* writer_out = nullptr;
    auto sold = sell_until_killed(args, std::uniform_int_distribution<int>(10, 40)(rng),
                                  std::uniform_int_distribution<int>(0, 30000)(rng), [&] {
                                    std::tie(writer, writer_out) = outside_writer("c" + std::to_string(round));
                                    ASSERT_TRUE(read_line(writer_out)) << "the outside writer did not start";
                                    usleep(std::uniform_int_distribution<int>(30000, 150000)(rng));
                                  });
    ASSERT_TRUE(writer_out);
    kill(writer, SIGKILL);
    std::fclose(writer_out);
    waitpid(writer, nullptr, 0);
    ASSERT_FALSE(HasFailure());
    answered.insert(answered.end(), sold.begin(), sold.end());
    rebuild(dir, store, before);
    std::filesystem::remove(db_path_ + "-shm");

    log::Capture cap;
    ScriptedApp app;
    std::shared_ptr<db::Pool> pool;
    ASSERT_NO_THROW(pool = startup_init(db_path_, app));
    checked += cap.has("write-ahead log checked in a copy before it is replayed");
    expect_lines(*pool->acquire(), answered, 2);
    pool->close_and_wait();
  }
  child_env_.clear();
  std::cout << "starts that checked the log in a copy: " << checked << " of " << kCuts << " cuts\n";
  EXPECT_LE(checked, kCuts / 10);
}

}  // namespace
}  // namespace varno::test
