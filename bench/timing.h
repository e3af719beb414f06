// Timing figures for every benchmark program: the clock, milliseconds since a point, the statistics of a
// set of timings, a body run N times, and the machine's load beside them. Header-only, so the small
// programs need no support library.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace varno::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Fastest, median, 95th percentile (nearest rank) and slowest of a set of timings in milliseconds.
struct Stats {
  std::size_t n = 0;
  double min = 0, median = 0, p95 = 0, max = 0;
};

inline Stats stats_of(std::vector<double> ms) {
  Stats s;
  s.n = ms.size();
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  auto rank = [&](double p) {
    auto r = static_cast<std::size_t>(std::ceil(p * static_cast<double>(ms.size())));
    return ms[std::clamp<std::size_t>(r, 1, ms.size()) - 1];
  };
  s.min = ms.front();
  s.median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
  s.p95 = rank(0.95);
  s.max = ms.back();
  return s;
}

// The machine's load average over 1, 5 and 15 minutes ("?" where it cannot be read), or the first alone.
inline std::string load_average(bool one_minute_only = false) {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  if (a.empty()) return "?";
  return one_minute_only ? a : a + " " + b + " " + c;
}

inline Stats time_runs(int runs, const std::function<void()>& body) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    body();
    ms.push_back(ms_since(t0));
  }
  return stats_of(std::move(ms));
}

}  // namespace varno::bench
