// What the start-up is busy with, for the window to say while it waits: the layers below the shell mark a
// long step (a log checked in a copy, a restore installed, indexes built) and the start-up hands each mark
// to whoever listens. Without a listener a mark costs nothing and goes nowhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace varno::startup_progress {

struct Step {
  std::string_view notice;                        // one of the page notices' names (core/page_notices.h)
  std::uint64_t bytes = 0;                        // the size of what it works through
  std::optional<double> expected_s;               // how long that takes at a measured rate, where one is known
  std::chrono::steady_clock::time_point began{};  // set when the step begins
};

// Hears every step as it begins and nullopt as it ends; called on the thread that does the work.
using Listener = std::function<void(const std::optional<Step>&)>;

// The start-up sets its listener before its first step and clears it (an empty function) after its last.
void listen(Listener listener);

// A step for as long as it lives. A step inside another (indexes built in a restore's candidate) is said
// until it ends, and then the outer one again.
class Doing {
 public:
  explicit Doing(const Step& step);
  ~Doing();
  Doing(const Doing&) = delete;
  Doing& operator=(const Doing&) = delete;
};

}  // namespace varno::startup_progress
