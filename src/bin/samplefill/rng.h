// SeededRng: the generator's one source of random choices, a 64-bit linear congruential generator with
// the MMIX multiplier and increment. Same seed, same choices on every machine; ids never come from here.
#pragma once

#include <cstdint>

namespace varno::samplefill {

class SeededRng {
 public:
  static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
  static constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

  explicit SeededRng(std::uint64_t seed) : state_(seed) {}

  // One step (wrapping arithmetic); answers the new state. The seed itself is never answered.
  std::uint64_t next_value() {
    state_ = state_ * kMultiplier + kIncrement;
    return state_;
  }
  // 0 .. n-1 as the plain remainder of one step (n > 0). No rejection: the low bits are what they are.
  std::uint64_t below(std::uint64_t n) { return next_value() % n; }
  // lo .. hi, both included (lo <= hi); one step.
  std::uint64_t in_range(std::uint64_t lo, std::uint64_t hi) { return lo + below(hi - lo + 1); }
  // p in percent (0..100); p == 0 takes no step.
  bool percent_chance(std::uint32_t p) { return p != 0 && below(100) < p; }

  std::uint64_t state() const { return state_; }

 private:
  std::uint64_t state_;
};

}  // namespace varno::samplefill
