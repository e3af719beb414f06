// The floor under the first sale of a start: SQLite alone, none of the program's code. One connection of
// plain SQLite (SQLite's own file system, write-ahead logging, synchronous FULL) commits a sale's rows (a
// sales row, 5 sale lines, 5 stock movements of 5 random products, a payment) every 250 ms, while another
// runs a plain VACUUM INTO of the same file whose target a thread writes out every 10 ms (sync_file_range,
// waiting before and after, and nothing more). What a commit costs beside a snapshot when nothing else
// runs.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace varno::bench {

struct FloorCommit {
  double at_s = 0;  // when the write began, from the VACUUM's start
  double ms = 0;    // BEGIN IMMEDIATE to the end of COMMIT; negative when it failed
};

struct FloorRun {
  std::vector<FloorCommit> commits;
  double vacuum_ms = 0;
  bool ok = true;
  // The longest commit begun in [from_s, to_s], 0 when none was.
  double longest(double from_s, double to_s) const;
};

// Runs the snapshot into `target` (which must not exist) with the commits beside it, until the snapshot
// ends. The rows are those of the file's newest sale, under new ids, with products drawn at random from
// the active ones.
FloorRun plain_floor(const std::string& db_path, const std::string& target,
                     std::chrono::milliseconds every = std::chrono::milliseconds(250),
                     std::chrono::milliseconds pace = std::chrono::milliseconds(10));

}  // namespace varno::bench
