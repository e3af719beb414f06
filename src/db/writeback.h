// Writes a database file's dirty pages out behind the writer while a large write runs.
//
// The kernel keeps what a writer wrote as dirty pages until it chooses to write them. A snapshot of a large
// database (VACUUM INTO) or a checkpoint that copies a long write-ahead log back leaves hundreds of megabytes
// dirty, and a sale's commit, which syncs the file system's journal, then waits for much of it: most of a
// second on a large file. While a pacer lives, it writes the file's dirty pages out every few milliseconds,
// so little is dirty when a commit syncs. Written out is not yet on storage: a disk with a write cache of its
// own (most drives, and every virtual machine's disk) holds what the pacer wrote until something asks it to
// flush, and the first sale that syncs after seconds of a snapshot waits while it takes them all to storage
// (half a second on a 1,000,000-sale file). So every 100 ms the pacer also syncs the file's data, and a
// commit finds at most that much to flush before its own. It changes no byte of the file; the writer's own
// sync still decides when the whole file is durable.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace varno::db {

// While the window starts, every pacer waits: its writes and syncs share the disk and the file system's
// journal with the window's own start, and on the first start of a day, whose snapshot copies the whole
// file, the login cards came 25 ms later beside them. No sale can commit before the first screen, and a
// pacer catches up at its first round after. Held until release_writeback or until `limit` has passed.
void hold_writeback(std::chrono::steady_clock::duration limit);
void release_writeback();
bool writeback_held();

class WritebackPacer {
 public:
  // Closing any descriptor of a file drops every POSIX lock the process holds on it, SQLite's included: a
  // database file that connections of this process keep open is paced through one descriptor per file,
  // kept for the life of the process (Shared).
  enum class Descriptor { Shared };
  WritebackPacer(std::string path, Descriptor descriptor);
  // A file the caller holds open for the pacer's life (a snapshot's target), through that descriptor: the
  // pacer opens nothing by name.
  explicit WritebackPacer(int fd);
  ~WritebackPacer();
  WritebackPacer(const WritebackPacer&) = delete;
  WritebackPacer& operator=(const WritebackPacer&) = delete;

 private:
  void run();

  const std::string path_;
  const int fd_ = -1;  // the caller's, or -1 for the shared descriptor of path_
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace varno::db
