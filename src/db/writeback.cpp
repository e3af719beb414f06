// The writeback pacer's thread.
#include "db/writeback.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>

namespace varno::db {

namespace {
constexpr auto kPoll = std::chrono::milliseconds(10);
// How often what was written out is also put on storage (see the header).
constexpr auto kFlush = std::chrono::milliseconds(100);

// The one descriptor of each open database file that pacers share; never closed (see the header).
int shared_descriptor(const std::string& path) {
  static std::mutex mu;
  static std::map<std::string, int> descriptors;
  std::lock_guard lk(mu);
  auto& fd = descriptors.try_emplace(path, -1).first->second;
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

// The steady clock's count until which pacers wait; none once it has passed.
std::atomic<std::chrono::steady_clock::rep> held_until{0};
}  // namespace

bool writeback_held() { return std::chrono::steady_clock::now().time_since_epoch().count() < held_until.load(); }

void hold_writeback(std::chrono::steady_clock::duration limit) {
  held_until.store((std::chrono::steady_clock::now() + limit).time_since_epoch().count());
}

void release_writeback() { held_until.store(0); }

WritebackPacer::WritebackPacer(std::string path, Descriptor) : path_(std::move(path)), thread_([this] { run(); }) {}

WritebackPacer::WritebackPacer(int fd) : fd_(fd), thread_([this] { run(); }) {}

WritebackPacer::~WritebackPacer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void WritebackPacer::run() {
  int fd = fd_;
  auto flushed = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kPoll, [this] { return stop_; })) {
    if (writeback_held()) continue;
    if (fd < 0) fd = shared_descriptor(path_);
    if (fd < 0) continue;
    lock.unlock();
    // Best effort: a failure only leaves more for the writer's own sync, which reports its own errors.
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    // An error met here is still reported to the writer's own sync: the kernel tells every open descriptor
    // of the file about a failed write, not only the first that asks.
    if (std::chrono::steady_clock::now() - flushed >= kFlush) {
      (void)::fdatasync(fd);
      flushed = std::chrono::steady_clock::now();
    }
    lock.lock();
  }
}

}  // namespace varno::db
