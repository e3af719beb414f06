// The one listener of the start-up's steps.
#include "core/startup_progress.h"

#include <mutex>
#include <utility>
#include <vector>

namespace varno::startup_progress {

namespace {
std::mutex mu;
Listener current;
std::vector<Step> under_way;  // the steps begun and not ended, the innermost last

// Says the innermost step under way, or none.
void tell() {
  Listener listener;
  std::optional<Step> step;
  {
    std::lock_guard lock(mu);
    listener = current;
    if (!under_way.empty()) step = under_way.back();
  }
  if (listener) listener(step);
}
}  // namespace

void listen(Listener listener) {
  std::lock_guard lock(mu);
  current = std::move(listener);
}

Doing::Doing(const Step& step) {
  {
    std::lock_guard lock(mu);
    under_way.push_back(step);
    under_way.back().began = std::chrono::steady_clock::now();
  }
  tell();
}

Doing::~Doing() {
  {
    std::lock_guard lock(mu);
    under_way.pop_back();
  }
  tell();
}

}  // namespace varno::startup_progress
