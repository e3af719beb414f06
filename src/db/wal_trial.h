// Trying a write-ahead log in a copy: the database file and the log are copied beside it, the copy is
// opened (which replays the log into it) and checked, and the copies are removed. The live file and its
// log are only read.
#pragma once

#include <string>

namespace varno::db::wal {

// How fast a check in a copy goes through the file and its log, for the window to say how long a file of
// that size takes: bench/log_check_bench checked the 250,000-sale file (487 MB) in 9.0 s (median of 3).
inline constexpr double kTrialBytesPerSecond = 54e6;

struct Trial {
  enum Outcome {
    Sound,      // the log replays into a sound file of this program that keeps everything the file held
    Unsound,    // the replay breaks the file, or it would lose what the file holds: not this file's log
    Unchecked,  // the copy could not be made or read (a full disk, an I/O error)
    Gone,       // the log was no longer beside the file when the trial began (another start set it aside)
  } outcome;
  // What made it unsound.
  enum Finding {
    None,
    Damaged,    // SQLite finds the replayed copy damaged: a log of another file, or one that was damaged
    Stranger,   // objects or migration rows that are not this installation's: another file's log
    SalesLost,  // sales of the file missing after the replay: an older log of it, or another file's
  } finding = None;
  std::string detail;  // what failed, for the log
};

// The copies are named "{db}.log-check.{ULID}" with "-wal" and "-shm" beside; the program's own files.
Trial try_in_copy(const std::string& db_path, const std::string& wal_path);

// The same trial in a copy named `target` (its log copied beside it as "-wal"), which is kept, the log
// replayed into it, when the outcome is Sound; otherwise it is removed with whatever lies beside it.
Trial try_into(const std::string& db_path, const std::string& wal_path, const std::string& target);

// Removes copies that a killed trial left beside `db_path`.
void remove_trial_leftovers(const std::string& db_path);

}  // namespace varno::db::wal
