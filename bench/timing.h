// Repeated timing for the small benchmark programs: run a body N times, answer the fastest and the median.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace varno::bench {

struct Figures {
  double min_ms, median_ms;
};

inline Figures time_runs(int runs, const std::function<void()>& body) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    body();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2]};
}

}  // namespace varno::bench
