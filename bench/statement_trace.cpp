// The one statement trace of the big benchmarks: an automatic extension puts it on every connection as it
// opens; it matches each statement's start with its end by thread and statement. Benchmark code only.
#include "statement_trace.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace varno::bench {

namespace {
StatementTrace* g_trace = nullptr;
}  // namespace

StatementTrace& StatementTrace::install(TraceOptions options) {
  if (g_trace) throw std::logic_error("the statement trace is installed already");
  g_trace = new StatementTrace(std::move(options));  // lives as long as the connections that call it
  auto attach = [](sqlite3* db, const char**, const sqlite3_api_routines*) -> int {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE | SQLITE_TRACE_CLOSE, &StatementTrace::on_trace,
                     g_trace);
    return SQLITE_OK;
  };
  int (*entry)(sqlite3*, const char**, const sqlite3_api_routines*) = attach;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(entry));
  return *g_trace;
}

int StatementTrace::on_trace(unsigned type, void* self, void* p, void* x) {
  auto* trace = static_cast<StatementTrace*>(self);
  if (type == SQLITE_TRACE_CLOSE) {
    trace->closed(static_cast<sqlite3*>(p));
  } else if (type == SQLITE_TRACE_STMT) {
    trace->started(static_cast<sqlite3_stmt*>(p), static_cast<const char*>(x));
  } else if (type == SQLITE_TRACE_PROFILE) {
    trace->finished(static_cast<sqlite3_stmt*>(p));
  }
  return 0;
}

void StatementTrace::started(sqlite3_stmt* stmt, const char* note) {
  sqlite3* db = sqlite3_db_handle(stmt);
  if (options_.first_statement) {
    bool first;
    {
      std::lock_guard lk(mu_);
      first = seen_.emplace(db, true).second;
    }
    if (first) options_.first_statement(db);
  }
  // A trigger's statements report the start of their statement again, with the trigger's text as the note.
  if (!recording_.load() || (note && std::strncmp(note, "--", 2) == 0)) return;
  const char* sql = sqlite3_sql(stmt);
  if (!sql) sql = "";
  if (options_.keep && !options_.keep(sql)) return;
  Traced t{std::this_thread::get_id(), sql, {}, Clock::now(), {}, false, false, 0};
  if (options_.expanded) {
    char* expanded = sqlite3_expanded_sql(stmt);
    t.expanded = expanded ? expanded : "";
    sqlite3_free(expanded);
  }
  // What a COMMIT writes out: the connection's count of written pages, from the COMMIT's start.
  if (std::strncmp(sql, "COMMIT", 6) == 0) {
    int pages = 0, highest = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &pages, &highest, 1);
  }
  std::lock_guard lk(mu_);
  auto [it, fresh] = running_.try_emplace({t.thread, stmt}, t);
  if (!fresh) {
    // Started again without an end seen: the earlier run stays, as one that never ended.
    done_.push_back(std::move(it->second));
    it->second = std::move(t);
  }
}

void StatementTrace::finished(sqlite3_stmt* stmt) {
  if (!recording_.load()) return;
  auto now = Clock::now();
  std::optional<int> pages;
  const char* sql = sqlite3_sql(stmt);
  if (sql && std::strncmp(sql, "COMMIT", 6) == 0) {
    int count = 0, highest = 0;
    sqlite3_db_status(sqlite3_db_handle(stmt), SQLITE_DBSTATUS_CACHE_WRITE, &count, &highest, 1);
    pages = count;
  }
  std::lock_guard lk(mu_);
  auto it = running_.find({std::this_thread::get_id(), stmt});
  if (it == running_.end()) return;
  it->second.end = now;
  it->second.ended = true;
  if (pages) it->second.pages = *pages;
  done_.push_back(std::move(it->second));
  running_.erase(it);
}

void StatementTrace::closed(sqlite3* db) {
  std::lock_guard lk(mu_);
  seen_.erase(db);
}

std::vector<Traced> StatementTrace::taken() const {
  std::vector<Traced> out;
  {
    std::lock_guard lk(mu_);
    out = done_;
    for (const auto& [key, t] : running_) out.push_back(t);
  }
  std::stable_sort(out.begin(), out.end(), [](const Traced& a, const Traced& b) { return a.start < b.start; });
  return out;
}

std::vector<Traced> StatementTrace::of_call(const std::function<bool(const Traced&)>& marker, Clock::time_point from,
                                            Clock::time_point to) const {
  std::lock_guard lk(mu_);
  auto inside = [&](const Traced& t) { return t.ended && t.start >= from && t.end <= to; };
  std::optional<std::thread::id> who;
  for (const auto& t : done_)
    if (inside(t) && marker(t)) who = t.thread;
  std::vector<Traced> out;
  if (!who) return out;
  for (const auto& t : done_)
    if (t.thread == *who && inside(t)) out.push_back(t);
  return out;
}

void StatementTrace::note(std::string what, Clock::time_point start, int pages) {
  Traced t{std::this_thread::get_id(), std::move(what), {}, start, Clock::now(), true, true, pages};
  std::lock_guard lk(mu_);
  done_.push_back(std::move(t));
}

void StatementTrace::forget_before(Clock::time_point t) {
  std::lock_guard lk(mu_);
  std::erase_if(done_, [&](const Traced& r) { return r.end < t; });
}

void StatementTrace::clear() {
  std::lock_guard lk(mu_);
  done_.clear();
  running_.clear();
}

}  // namespace varno::bench
