// The statements SQLite runs, as the big benchmarks see them: one trace on every connection the process
// opens (sqlite3_trace_v2), recording which thread ran each statement, its text, when it started and
// ended, and what a COMMIT wrote. The benches cut their figures out of the record (a command's statements,
// a sale's phases, the commits inside a window). Benchmark code only; nothing of the program uses it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "timing.h"

struct sqlite3;
struct sqlite3_stmt;

namespace varno::bench {

// One statement as a connection ran it, or an event the bench noted itself on the thread that ran it.
struct Traced {
  std::thread::id thread;
  std::string sql;       // the text as prepared (sqlite3_sql), or the noted event's name
  std::string expanded;  // with the bound values written in (sqlite3_expanded_sql), where the trace keeps them
  Clock::time_point start, end;
  bool ended = false;  // the statement finished (run to its end, or reset) while the trace was recording
  bool noted = false;  // an event of the bench's own (note()), not a statement
  int pages = 0;       // a COMMIT: the pages it wrote out; a noted event: the count the bench gave it
  double ms() const { return std::chrono::duration<double, std::milli>(end - start).count(); }
};

struct TraceOptions {
  // Keep each statement's text with its bound values written in (costs a copy of the text per statement).
  bool expanded = false;
  // Which statements to record, by their text; every one when empty.
  std::function<bool(std::string_view sql)> keep;
  // Called once for each connection at its first statement, before it is recorded.
  std::function<void(sqlite3*)> first_statement;
};

class StatementTrace {
 public:
  // Traces every connection opened from now on, for the rest of the process; recording from the start.
  // One trace a process: a second call is a std::logic_error.
  static StatementTrace& install(TraceOptions options = {});

  // While off, statements pass with no more than a flag read (the hook stays on the connections).
  void record(bool on) { recording_.store(on); }
  // What was recorded, in the order the statements started (those still running too).
  std::vector<Traced> taken() const;
  // The ended events of the thread that ran the last event `marker` picks inside [from, to], inside it.
  std::vector<Traced> of_call(const std::function<bool(const Traced&)>& marker, Clock::time_point from,
                              Clock::time_point to) const;
  // An event of the bench's own, from `start` to now on this thread (a checkpoint run inside a commit).
  void note(std::string what, Clock::time_point start, int pages);
  // Drops what ended before `t` (a long run keeps its record small); clear() drops everything.
  void forget_before(Clock::time_point t);
  void clear();

 private:
  explicit StatementTrace(TraceOptions options) : options_(std::move(options)) {}
  static int on_trace(unsigned type, void* self, void* p, void* x);
  void started(sqlite3_stmt* stmt, const char* note);
  void finished(sqlite3_stmt* stmt);
  void closed(sqlite3* db);

  TraceOptions options_;
  std::atomic<bool> recording_{true};
  mutable std::mutex mu_;
  std::map<std::pair<std::thread::id, sqlite3_stmt*>, Traced> running_;
  std::vector<Traced> done_;
  std::map<sqlite3*, bool> seen_;
};

}  // namespace varno::bench
