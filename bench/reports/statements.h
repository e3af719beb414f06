// The statements a report command ran, as bench_reports catches them: the trace's texts with their bound
// values, paired with what the SQL layer logged of each (rows, time), and a short name for each text.
// Benchmark code only.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "statement_trace.h"
#include "timing.h"

namespace varno::bench::reports {

// While alive, the SQL layer logs every statement and script at DEBUG. The events go to the capture; of
// the lines nothing is printed, but each COMMIT's time is noted with the moment its line came, so that
// it can be given to the sale that was running then (commands run on the dispatcher's own threads).
class StatementLog {
 public:
  struct Commit {
    Clock::time_point at;
    double ms;
  };
  StatementLog();
  ~StatementLog();
  StatementLog(const StatementLog&) = delete;
  StatementLog& operator=(const StatementLog&) = delete;
  std::vector<Commit> commits();

 private:
  std::mutex mu_;
  std::vector<Commit> commits_;
};

// A statement of the command: its exact text and bound values, and what the SQL layer logged of it.
struct Executed {
  std::string sql;
  std::vector<std::string> params;
  long long rows = 0;
  double ms = 0;
};

// Pairs each statement the SQL layer logged (in the order they finished) with the first statement of
// the same text that the trace caught (its text with the values written in as well); a logged statement
// the trace missed is an error.
std::vector<Executed> pair_up(const varno::log::Capture& capture, const std::vector<Traced>& ran);

// The query a statement belongs to, by a phrase only its text has; else its first words.
std::string statement_name(const std::string& sql);

std::uint64_t fnv1a(std::string_view text);

}  // namespace varno::bench::reports
