// The one listener of the start-up's steps.
#include "core/startup_progress.h"

#include <mutex>
#include <utility>

namespace varno::startup_progress {

namespace {
std::mutex mu;
Listener current;

void tell(const std::optional<Step>& step) {
  Listener listener;
  {
    std::lock_guard lock(mu);
    listener = current;
  }
  if (listener) listener(step);
}
}  // namespace

void listen(Listener listener) {
  std::lock_guard lock(mu);
  current = std::move(listener);
}

Doing::Doing(const Step& step) { tell(step); }

Doing::~Doing() { tell(std::nullopt); }

}  // namespace varno::startup_progress
