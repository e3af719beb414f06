// A sale's time cut into phases: the statements and write-ahead log checkpoints that ran on the thread of
// the call, from the process's statement trace, by kind (session check, BEGIN IMMEDIATE, inserts, COMMIT,
// ...). bench_sale_wait's, benchmark code only.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "statement_trace.h"
#include "timing.h"

namespace varno::bench::sale_wait {

// A statement's kind, by a phrase of its text ("other reads" where none fits).
std::string kind_of(std::string_view sql);

// The phases printed for a sale, in order; the last is the checkpoint that ran inside a commit.
extern const char* const kPhases[8];
inline constexpr const char* kCheckpoint = "checkpoint in the commit";

// Installs the process's statement trace; from then on SQLite's automatic checkpoint (PASSIVE, once the log
// holds 1000 pages after a commit) runs timed, noted as kCheckpoint on the thread of its commit. A program
// that sets a wal hook of its own after opening (the pool's background checkpoint) replaces this one, as it
// would replace SQLite's.
StatementTrace& trace_with_timed_checkpoints();

struct Event {
  std::string what;
  Clock::time_point start, end;
  double ms() const { return std::chrono::duration<double, std::milli>(end - start).count(); }
};

// One timed call with the events of its thread.
struct Timed {
  Clock::time_point start, end;
  bool ok = true;
  std::string error;
  std::vector<Event> events;
  int log_pages = 0;
  double ms() const { return std::chrono::duration<double, std::milli>(end - start).count(); }
  bool overlaps(Clock::time_point from, Clock::time_point to) const { return start < to && end > from; }
  // Milliseconds spent in events of this kind. A checkpoint that ran inside a COMMIT's own time counts as
  // the checkpoint's only.
  double in(std::string_view what) const;
};

// The call's whole time, and the events of the thread that ran a statement of kind `marker` inside it.
Timed probed(StatementTrace& trace, const std::string& marker, const std::function<void()>& body);

}  // namespace varno::bench::sale_wait
