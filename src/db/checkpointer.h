// The write-ahead log's checkpoint, kept off the writers' path. SQLite's own runs inside the COMMIT that takes
// the log past 1000 pages, and while a long reader (a report, a snapshot) keeps the log from being reset it
// runs again inside every commit after that, each time walking the whole grown log: a sale then waits for
// it. Here a commit only notes how long the log is; one thread of the pool's copies the log back into the
// database file (PASSIVE: it never waits for a reader or a writer) and, while a reader still holds part of
// the log, tries again a little later, so the log is reset soon after the reader ends and stays bounded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace varno::db {

class Connection;

struct CheckpointOptions {
  int pages = 1000;  // a commit that leaves the log at this many pages or more asks for a checkpoint
  std::chrono::milliseconds retry = std::chrono::seconds(1);  // while a reader holds part of the log
};

// What the last checkpoint found: the log's pages and how many of them are in the database file.
struct CheckpointResult {
  std::uint64_t runs = 0;
  int log_pages = 0;
  int copied_pages = 0;
};

class Checkpointer {
 public:
  // `setup` is what every connection to the file runs first (its synchronous setting makes the copy durable).
  Checkpointer(std::string path, std::string setup, CheckpointOptions options);
  ~Checkpointer();
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // From now on `conn`'s commits ask this checkpointer instead of checkpointing themselves.
  void watch(Connection& conn);
  // Ends the thread after the checkpoint under way, if any, and closes its connection.
  void stop();
  // For tests: waits until a checkpoint that began after this call has ended with nothing more asked for
  // (or `limit` has passed), and answers the last result.
  CheckpointResult wait_for_checkpoint(std::chrono::milliseconds limit);

 private:
  static int on_commit(void* self, sqlite3* db, const char* name, int pages);
  void ask();
  void run();

  const std::string path_, setup_;
  const CheckpointOptions options_;
  std::mutex mu_;
  std::condition_variable cv_, done_cv_;
  bool asked_ = false, stopping_ = false, running_ = false;
  CheckpointResult last_;
  std::thread thread_;  // started at the first request
};

}  // namespace varno::db
