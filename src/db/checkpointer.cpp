// The background checkpoint of the write-ahead log.
#include "db/checkpointer.h"

#include <sqlite3.h>

#include "core/log.h"
#include "db/sqlite.h"
#include "db/writeback.h"

namespace varno::db {

namespace {
constexpr const char* kTarget = "varno_lib::db::pool";
}

Checkpointer::Checkpointer(std::string path, std::string setup, CheckpointOptions options)
    : path_(std::move(path)), setup_(std::move(setup)), options_(options) {}

Checkpointer::~Checkpointer() { stop(); }

void Checkpointer::watch(Connection& conn) { sqlite3_wal_hook(conn.raw(), &Checkpointer::on_commit, this); }

// Runs on the committing thread right after its commit: it only passes the word on.
int Checkpointer::on_commit(void* self, sqlite3*, const char*, int pages) {
  auto* c = static_cast<Checkpointer*>(self);
  if (pages >= c->options_.pages) c->ask();
  return SQLITE_OK;
}

void Checkpointer::ask() {
  std::lock_guard lk(mu_);
  if (stopping_) return;
  asked_ = true;
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  cv_.notify_one();
}

void Checkpointer::stop() {
  std::thread t;
  {
    std::lock_guard lk(mu_);
    stopping_ = true;
    t.swap(thread_);
    cv_.notify_all();
    done_cv_.notify_all();
  }
  if (t.joinable()) t.join();
}

void Checkpointer::run() {
  std::unique_ptr<Connection> conn;
  std::unique_lock lk(mu_);
  bool again = false;  // a reader held part of the log at the last try
  for (;;) {
    if (again)
      cv_.wait_for(lk, options_.retry, [&] { return asked_ || stopping_; });
    else
      cv_.wait(lk, [&] { return asked_ || stopping_; });
    if (stopping_) break;
    asked_ = false;
    running_ = true;
    lk.unlock();
    int log_pages = -1, copied = -1;
    int rc = SQLITE_OK;
    try {
      if (!conn) conn = Connection::open(path_, /*create_if_missing=*/false, setup_);
      {
        // A log held back by a long reader is copied in one go: hundreds of megabytes of dirty pages.
        WritebackPacer pacer(path_, WritebackPacer::Descriptor::Shared);
        rc = sqlite3_wal_checkpoint_v2(conn->raw(), "main", SQLITE_CHECKPOINT_PASSIVE, &log_pages, &copied);
      }
      if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        log::warn(kTarget, "write-ahead log checkpoint failed", {{"error", std::string(sqlite3_errmsg(conn->raw()))}});
    } catch (const std::exception& e) {
      log::warn(kTarget, "write-ahead log checkpoint failed", {{"error", std::string(e.what())}});
      rc = SQLITE_ERROR;
      conn.reset();
    }
    lk.lock();
    running_ = false;
    ++last_.runs;
    last_.log_pages = log_pages;
    last_.copied_pages = copied;
    again = rc != SQLITE_OK || copied < log_pages;
    done_cv_.notify_all();
  }
  lk.unlock();
  conn.reset();
}

CheckpointResult Checkpointer::wait_for_checkpoint(std::chrono::milliseconds limit) {
  std::unique_lock lk(mu_);
  const std::uint64_t before = last_.runs + (running_ ? 1 : 0);
  done_cv_.wait_for(lk, limit, [&] { return stopping_ || (last_.runs > before && !asked_ && !running_); });
  return last_;
}

}  // namespace varno::db
