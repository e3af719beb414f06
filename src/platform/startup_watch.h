// The start-up seen from the window: the setup hook runs on a thread of its own, so that the main thread
// keeps drawing and serving the page, and what it is busy with is kept here for the page to ask.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/startup_progress.h"

namespace varno::platform {

class StartupWatch {
 public:
  // Runs `setup` on its thread; `changed` runs after every step that begins or ends and once more after
  // `setup` has returned (from the start-up's thread: hand it to the main thread).
  void start(std::function<void()> setup, std::function<void()> changed);
  void step(const std::optional<startup_progress::Step>& step);
  // {"done": bool, "step": null or {"notice", "bytes", "expected_s" (null when unknown), "elapsed_ms"}}.
  std::string status_json() const;
  bool done() const;
  // Waits for the start-up to end (the window may be gone long before).
  void join();

 private:
  mutable std::mutex mu_;
  bool done_ = false;
  std::optional<startup_progress::Step> step_;
  std::function<void()> changed_;
  std::thread thread_;
};

}  // namespace varno::platform
