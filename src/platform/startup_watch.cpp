// The start-up's thread and its status as the page reads it.
#include "platform/startup_watch.h"

#include <nlohmann/json.hpp>

namespace varno::platform {

void StartupWatch::start(std::function<void()> setup, std::function<void()> changed) {
  // Stored before the thread begins, because the thread reads it without the lock.
  changed_ = std::move(changed);
  thread_ = std::thread([this, setup = std::move(setup)] {
    setup();
    {
      // Both fields change under one lock, so status_json cannot report a finished start-up with a
      // step still running.
      std::lock_guard lock(mu_);
      done_ = true;
      step_.reset();
    }
    // Called with the lock released, so the callback may itself call done() or status_json();
    // std::mutex is not recursive.
    changed_();
  });
}

void StartupWatch::step(const std::optional<startup_progress::Step>& step) {
  {
    std::lock_guard lock(mu_);
    step_ = step;
  }
  // Still empty if a step is reported before start().
  if (changed_) changed_();
}

std::string StartupWatch::status_json() const {
  std::lock_guard lock(mu_);
  nlohmann::json status = {{"done", done_}, {"step", nullptr}};
  if (step_) {
    const auto elapsed = std::chrono::steady_clock::now() - step_->began;
    status["step"] = {
        {"notice", std::string(step_->notice)},
        {"bytes", step_->bytes},
        {"expected_s", step_->expected_s ? nlohmann::json(*step_->expected_s) : nlohmann::json(nullptr)},
        {"elapsed_ms", std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()},
    };
  }
  return status.dump();
}

bool StartupWatch::done() const {
  std::lock_guard lock(mu_);
  return done_;
}

void StartupWatch::join() {
  // Does nothing if start() was not called or the thread was already joined. A started watch must
  // be joined before it is destroyed, as destroying a joinable std::thread terminates the program.
  if (thread_.joinable()) thread_.join();
}

}  // namespace varno::platform
