// Phases of a sale from the statement trace, and SQLite's automatic checkpoint timed. Benchmark code only.
#include "sale_wait/phases.h"

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace varno::bench::sale_wait {

// The names are the ones kind_of returns, plus the checkpoint that the WAL hook notes. Timed::in
// compares names exactly, so a name changed here must be changed there too.
const char* const kPhases[8] = {"session check", "stock balance rows", "BEGIN IMMEDIATE",
                                "other reads",   "sale header insert", "inserts",
                                "COMMIT",        kCheckpoint};

std::string kind_of(std::string_view sql) {
  // The first phrase found wins, so the three INSERT phrases go from narrow to wide: the floor's
  // header, the command's header, then the remaining inserts. A text that fits none is counted as
  // a read.
  static const std::pair<const char*, const char*> known[] = {
      {"BEGIN", "BEGIN IMMEDIATE"},
      {"COMMIT", "COMMIT"},
      {"ROLLBACK", "ROLLBACK"},
      {"FROM stock_movements WHERE rowid >", "stock balance rows"},
      {"FROM users", "session check"},
      {"INSERT INTO sales (id, shift_id, total, created_at)", "floor insert"},
      {"INSERT INTO sales ", "sale header insert"},
      {"INSERT", "inserts"},
  };
  for (const auto& [phrase, name] : known)
    if (sql.find(phrase) != std::string_view::npos) return name;
  return "other reads";
}

namespace {

// The WAL hook is a plain C callback and is registered with a null context, so it reaches the
// trace through this pointer.
StatementTrace* g_trace = nullptr;

int on_wal_commit(void*, sqlite3* db, const char* name, int frames) {
  // frames is the number of pages now in the log; 1000 is also SQLite's default limit for its
  // automatic checkpoint. The hook runs within the COMMIT that wrote them, so the checkpoint's
  // time is part of that statement's.
  if (frames < 1000) return SQLITE_OK;
  auto start = Clock::now();
  sqlite3_wal_checkpoint(db, name);
  g_trace->note(kCheckpoint, start, frames);
  // The checkpoint's own result is left aside: any other code returned here would be reported as
  // an error of the COMMIT, although the data is already committed.
  return SQLITE_OK;
}

}  // namespace

StatementTrace& trace_with_timed_checkpoints() {
  // SQLite sets its automatic checkpoint on a connection after the automatic extensions have run, so the
  // timed one replaces it at the connection's first statement.
  g_trace = &StatementTrace::install({false, {}, [](sqlite3* db) { sqlite3_wal_hook(db, on_wal_commit, nullptr); }});
  return *g_trace;
}

double Timed::in(std::string_view what) const {
  double sum = 0;
  for (const auto& e : events) {
    if (e.what != what) continue;
    sum += e.ms();
    if (what != "COMMIT") continue;
    // A checkpoint that lies inside this COMMIT is taken off, so the two phases do not count the
    // same time twice: 12 ms with a 9 ms checkpoint leaves 3 ms.
    for (const auto& c : events)
      if (c.what == kCheckpoint && c.start >= e.start && c.end <= e.end) sum -= c.ms();
  }
  return sum;
}

Timed probed(StatementTrace& trace, const std::string& marker, const std::function<void()>& body) {
  Timed t;
  t.start = Clock::now();
  try {
    body();
  } catch (const std::exception& e) {
    t.ok = false;
    t.error = e.what();
  }
  t.end = Clock::now();
  // of_call gets this test and the time window to find the call's records. Noted ones are ruled
  // out as markers because their sql is a label and not a statement.
  auto is_marker = [&](const Traced& r) { return !r.noted && kind_of(r.sql) == marker; };
  for (auto& r : trace.of_call(is_marker, t.start, t.end)) {
    t.log_pages = std::max(t.log_pages, r.pages);
    t.events.push_back({r.noted ? r.sql : kind_of(r.sql), r.start, r.end});
  }
  // Sorted by start, so a checkpoint noted during a COMMIT comes after it.
  std::sort(t.events.begin(), t.events.end(), [](const Event& a, const Event& b) { return a.start < b.start; });
  return t;
}

}  // namespace varno::bench::sale_wait
