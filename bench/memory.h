// This process's peak resident size, for the benchmarks that print what a command costs in memory.
// Header-only, like timing.h. Linux: the kernel's high-water mark in /proc/self/status.
#pragma once

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace varno::bench {

// The kernel's peak resident size of this process is set back to the present size, after the heap has
// given its free memory back, so that the next peak read is the one of what runs in between.
inline void reset_peak_memory() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// VmHWM (the peak since the last reset) or VmRSS (resident now), in MB; -1 when not found.
inline long long status_mb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::atoll(line.c_str() + prefix.size()) / 1024;
  return -1;
}

inline long long peak_memory_mb() { return status_mb("VmHWM"); }
inline long long resident_memory_mb() { return status_mb("VmRSS"); }

}  // namespace varno::bench
