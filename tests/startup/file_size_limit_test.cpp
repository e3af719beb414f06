// The programs that write the database, each run as a process under a small file-size limit: the write
// that crosses the limit is answered with the usual database error (the process goes on, or ends with its
// own failure code) instead of the process dying of SIGXFSZ.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/init.h"
#include "modules/users/pin.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  bool signalled = false;
  int signal = 0, status = -1;
  std::string out, err;
};

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Runs `argv` with RLIMIT_FSIZE at `limit` bytes, `input` on its stdin, and its output in files.
Outcome run_limited(const fs::path& dir, std::vector<std::string> argv, const std::string& input, rlim_t limit) {
  fs::path in = dir / "stdin.txt", out = dir / "stdout.txt", err = dir / "stderr.txt";
  std::ofstream(in, std::ios::binary) << input;
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // As a shell would start it: default signal dispositions, the limit set before exec.
    signal(SIGXFSZ, SIG_DFL);
    rlimit rl{limit, limit};
    int fd_in = open(in.c_str(), O_RDONLY), fd_out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
        fd_err = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd_in < 0 || fd_out < 0 || fd_err < 0 || setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(126);
    dup2(fd_in, STDIN_FILENO);
    dup2(fd_out, STDOUT_FILENO);
    dup2(fd_err, STDERR_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  Outcome o;
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  o.signalled = WIFSIGNALED(status);
  if (o.signalled) o.signal = WTERMSIG(status);
  if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
  o.out = read_file(out);
  o.err = read_file(err);
  return o;
}

TEST(FileSizeLimit, AWriteBeyondTheLimitIsAnsweredAsAnError) {
  TempDir dir;
  const std::string db = (dir / "varno.db").string();
  make_database(db, "Owner");
  const std::string owner = "01J0000000000000000000USER";
  {
    auto conn = db::Connection::open(db, false);
    conn->execute("UPDATE users SET pin_hash = ? WHERE id = ?", users::hash_pin(owner, "1234"), owner);
  }
  // Log in, then add units until the write-ahead log grows past the limit.
  std::string commands = nlohmann::json{{"cmd", "authenticate"}, {"args", {{"userId", owner}, {"pin", "1234"}}}}.dump();
  for (int i = 0; i < 400; ++i)
    commands += "\n" + nlohmann::json{{"cmd", "create_unit"}, {"args", {{"name", "unit " + std::to_string(i)}}}}.dump();
  commands += "\n";
  const auto limit = static_cast<rlim_t>(fs::file_size(db)) + 64 * 1024;
  // samplefill gets a database of its own, already initialised, so that the limit meets its run's writes.
  const std::string fill = (dir / "fill.db").string();
  fs::copy_file(db, fill);

  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string input;
    int status;          // the exit code the program gives for a failed write
    bool from_stdout;    // where its answer is written
    const char* answer;  // a part of that answer
  };
  const Case cases[] = {
      {"varno_cmd answers the failed command and goes on",
       {VARNO_CMD_BINARY, db},
       commands,
       0,
       true,
       R"({"ok":false,"error":{"message":"error returned from database: (code: 778) disk I/O error")"},
      {"samplefill reports its failed run",
       {SAMPLEFILL_BINARY, "--db", fill, "--sales", "20000", "--from", "2026-01-01", "--to", "2026-03-31"},
       "",
       1,
       false,
       "samplefill failed: error returned from database: (code: 778) disk I/O error"},
  };
  auto units = [&] {
    auto conn = db::Connection::open(db, false);
    auto st = conn->prepare("SELECT COUNT(*) FROM units");
    return st.step() ? st.int64(0) : -1;
  };
  const std::int64_t units_before = units();
  std::string cmd_answers;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = run_limited(dir.path(), c.argv, c.input, limit);
    ASSERT_FALSE(o.signalled) << "killed by signal " << o.signal;
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE((c.from_stdout ? o.out : o.err).find(c.answer), std::string::npos) << o.out << o.err;
    if (c.from_stdout) cmd_answers = o.out;
  }
  // Every unit answered as created is in the file, none other, and the file is whole.
  std::istringstream lines(cmd_answers);
  std::string line;
  std::int64_t created = -1;  // the login's answer comes first
  while (std::getline(lines, line)) created += line.rfind(R"({"ok":true)", 0) == 0 ? 1 : 0;
  EXPECT_GT(created, 0);
  EXPECT_LT(created, 400);
  EXPECT_EQ(units() - units_before, created);
  auto conn = db::Connection::open(db, false);
  auto st = conn->prepare("PRAGMA integrity_check");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(0), "ok");
}

}  // namespace
}  // namespace varno::test
