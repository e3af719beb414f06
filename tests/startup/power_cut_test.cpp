// A power cut right after the day's backup: the program runs as a process of its own under a preloaded
// library that keeps only what it synced in the data folder (power_cut_shim.c), makes the day's backup and
// is killed; the folder is rebuilt from the synced state alone and the program starts on it. The record of
// the backup and the backup itself must be there, whole, so that the day's backup is not made again.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "core/log.h"
#include "core/time.h"
#include "startup/power_cut.h"
#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOwner = "01J0000000000000000000USER";

// Runs the child under the shim until it has made the day's backup, then kills it. Answers its line.
std::string run_until_cut(const fs::path& root, const fs::path& dir, const fs::path& store) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::setenv("LD_PRELOAD", test::preload_with(POWER_CUT_SHIM).c_str(), 1);
    ::setenv("POWER_CUT_DIR", fs::canonical(dir).c_str(), 1);
    ::setenv("POWER_CUT_STORE", store.c_str(), 1);
    ::execl(POWER_CUT_CHILD, POWER_CUT_CHILD, root.c_str(), kOwner, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return line;
}

TEST(PowerCut, TheDaysBackupAndItsRecordSurviveACutRightAfterIt) {
  const char* cases[] = {"no record yet", "a record of an earlier day"};
  for (const char* name : cases) {
    SCOPED_TRACE(name);
    test::TempDir tmp;
    const fs::path dir = tmp / "xdg" / "data" / "kz.varno.pos";
    const fs::path store = tmp / "store";
    fs::create_directories(dir);
    fs::create_directories(store);
    const std::string db = (dir / "varno.db").string();
    test::make_database(db, "Владелец");
    if (std::string(name) != "no record yet") {
      test::write_file(dir / "varno_backup_2020-01-01.db", "an earlier day's copy");
      test::write_file(dir / "varno_last_backup.txt",
                       "2020-01-01\n" + (dir / "varno_backup_2020-01-01.db").string() + "\n");
    }
    const auto before = test::folder_state(dir);

    // The program names the backup by its own local date, which a run at midnight may take on either side.
    const std::string day_before = timeutil::local_date_text();
    ASSERT_EQ(run_until_cut(tmp.path(), dir, store), "backed up");
    const std::string day_after = timeutil::local_date_text();
    ASSERT_TRUE(fs::exists(store / "names")) << "the shim saw no sync of the folder";
    test::rebuild(dir, store, before);

    const std::string record = test::file_bytes(dir / "varno_last_backup.txt");
    const std::string today = record.substr(0, record.find('\n'));
    ASSERT_TRUE(today == day_before || today == day_after) << record;
    const fs::path backup = dir / ("varno_backup_" + today + ".db");
    EXPECT_EQ(test::file_bytes(dir / "varno_last_backup.txt"), today + "\n" + backup.string() + "\n");
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_EQ(test::query_text(backup.string(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(test::query_text(backup.string(), "SELECT name FROM users"), "Владелец");
    const std::string backup_bytes = test::file_bytes(backup);

    log::Capture cap;
    test::Running program(tmp.path());
    ASSERT_TRUE(program.started());
    program.login_as(kOwner);
    const test::Answer again = program.call("auto_backup");
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(test::file_bytes(backup), backup_bytes);
    // Past a local midnight since the first backup, the new day's is due: only the same day's call must write none.
    if (timeutil::local_date_text() != today) continue;
    EXPECT_TRUE(again.value.is_null()) << again.value.dump();
    EXPECT_FALSE(cap.has("[backup] auto backup file written"));
    EXPECT_EQ(test::names_with_prefix(dir, "varno_backup_").size(), std::string(name) == "no record yet" ? 1u : 2u);
  }
}

}  // namespace
}  // namespace varno
