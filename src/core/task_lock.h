// A lock that a task may take on one thread and release on another, or keep until the process ends
// (a scheduled restore does). std::mutex allows neither. Satisfies Lockable, so std::unique_lock works.
#pragma once

#include <condition_variable>
#include <mutex>

namespace varno {

class TaskLock {
 public:
  void lock() {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return !held_; });
    held_ = true;
  }
  bool try_lock() {
    std::lock_guard lk(mu_);
    if (held_) return false;
    held_ = true;
    return true;
  }
  void unlock() {
    {
      std::lock_guard lk(mu_);
      held_ = false;
    }
    cv_.notify_one();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
};

}  // namespace varno
