// The data folder's names: each name the program makes is recognised as its own (and a temporary one as a
// killed run's leftover), and names of another making are not.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/durable_file.h"
#include "core/ulid.h"
#include "db/data_folder.h"

namespace varno::db {
namespace {

namespace fs = std::filesystem;
namespace df = data_folder;

// Used as text only: the cases derive names from it and open nothing under this path.
const std::string kDb = "/shop/data/varno.db";

// The recognisers take a bare file name, while the makers return whole paths.
std::string name_of(const std::string& path) { return fs::path(path).filename().string(); }

TEST(DataFolder, EveryNameTheProgramMakesIsItsOwn) {
  struct Case {
    const char* name;
    std::string path;
    bool leftover;
  };
  // Kept apart because the temporary file and its journal are named after this same backup.
  const std::string backup = df::daily_backup(kDb, "2026-03-08");
  const Case cases[] = {
      {"the database", kDb, false},
      {"its log", kDb + "-wal", false},
      {"the log's record", df::wal_record(kDb), false},
      {"a refused log", df::refused(kDb + "-wal", "2026-03-08", 1), false},
      {"a third refused shared memory of a day", df::refused(kDb + "-shm", "2026-03-08", 3), false},
      {"the pending restore", df::pending_restore(kDb), false},
      {"a set-aside restore's log", df::failed_restore(kDb) + "-wal", false},
      {"the database before a restore", df::pre_restore(kDb), false},
      {"a log check's copy", df::log_check(kDb), false},
      {"a daily backup", backup, false},
      {"the last-backup record", df::last_backup_record(kDb), false},
      {"a daily backup being written", temporary_beside(backup).string(), true},
      {"its journal", temporary_beside(backup).string() + "-journal", true},
      {"a restore's copy being written", temporary_beside(df::pending_restore(kDb)).string(), true},
      {"a record being rewritten", temporary_beside(df::last_backup_record(kDb)).string(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every derived file must lie beside the database; one in another folder fails here even if
    // its name is recognised.
    EXPECT_EQ(fs::path(c.path).parent_path(), "/shop/data");
    EXPECT_TRUE(df::is_own_file(name_of(c.path), "varno.db")) << c.path;
    // Checked in both directions: a finished backup or the live log taken for a leftover fails
    // just as a temporary file that is missed.
    EXPECT_EQ(df::is_leftover(name_of(c.path), "varno.db"), c.leftover) << c.path;
  }
  EXPECT_TRUE(df::is_log_check(name_of(df::log_check(kDb)) + "-shm", "varno.db"));
  // The date must come back out of the name exactly as it was put in.
  EXPECT_EQ(df::daily_backup_date(name_of(backup)), "2026-03-08");
}

TEST(DataFolder, NamesOfAnotherMakingAreNotOwn) {
  // A real ULID, so that the last check below fails for its suffix and not for a malformed part.
  const std::string ulid = new_ulid();
  // Near misses, mostly one detail away from an own name: a month of one digit, or 26 characters,
  // a ULID's length, in the wrong case.
  const std::pair<const char*, std::string> cases[] = {
      {"another database", "shop.db"},
      {"another database's log", "shop.db-wal"},
      {"the owner's notes", "notes.txt"},
      {"a hand-made backup's proposed name", "varno_backup.db"},
      {"a daily backup with a short date", "varno_backup_2026-3-08.db"},
      {"a refused log with a word behind", "varno.db-wal.refused-2026-03-08-old"},
      {"a temporary file without its ULID", "varno_last_backup.txt.tmp"},
      {"a check's copy with a lower-case ULID", "varno.db.log-check." + std::string(26, 'a')},
      {"the database's name inside another", "old-varno.db.restore"},
  };
  for (const auto& [what, name] : cases) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(df::is_own_file(name, "varno.db")) << name;
    EXPECT_FALSE(df::is_leftover(name, "varno.db")) << name;
  }
  // A backup still being written carries a full date, yet must give none: otherwise a half-written
  // file would count as that day's backup.
  EXPECT_FALSE(df::daily_backup_date("varno_backup_2026-03-08.db." + ulid + ".tmp"));
}

}  // namespace
}  // namespace varno::db
