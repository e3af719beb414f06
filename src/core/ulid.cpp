// ULID generation with a process-wide monotonic state.
#include "core/ulid.h"

#include <chrono>
#include <mutex>
#include <stdexcept>

#include <openssl/rand.h>

namespace varno {

namespace {
constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

struct Gen {
  std::mutex mu;
  std::uint64_t last_ms = 0;
  std::uint16_t hi = 0;  // top 16 of the 80 random bits
  std::uint64_t lo = 0;  // low 64
};

Gen& gen() {
  static Gen g;
  return g;
}
}  // namespace

std::string ulid_text(std::uint64_t ms, std::uint16_t hi, std::uint64_t lo) {
  // 128 bits: 48 time | 80 random; 26 chars of 5 bits (the first char holds 3 bits).
  unsigned __int128 v =
      (static_cast<unsigned __int128>(ms & 0xFFFFFFFFFFFFULL) << 80) | (static_cast<unsigned __int128>(hi) << 64) | lo;
  std::string out(26, '0');
  for (int i = 25; i >= 0; --i) {
    out[i] = kAlphabet[static_cast<unsigned>(v & 31)];
    v >>= 5;
  }
  return out;
}

bool is_ulid_text(std::string_view text) {
  if (text.size() != 26 || text[0] < '0' || text[0] > '7') return false;
  for (char c : text)
    if (std::string_view(kAlphabet).find(c) == std::string_view::npos) return false;
  return true;
}

std::string new_ulid() {
  auto& g = gen();
  std::uint64_t ms = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  std::lock_guard lk(g.mu);
  if (ms <= g.last_ms) {
    // Same (or an earlier, after a clock step) millisecond: count up from the last id.
    ms = g.last_ms;
    if (++g.lo == 0 && ++g.hi == 0) {
      // 80 bits exhausted within one millisecond: move on to the next one.
      ++ms;
      g.last_ms = ms;
    }
  } else {
    unsigned char buf[10];
    if (RAND_bytes(buf, sizeof buf) != 1) throw std::runtime_error("random source unavailable");
    g.hi = static_cast<std::uint16_t>((buf[0] << 8) | buf[1]);
    g.lo = 0;
    for (int i = 2; i < 10; ++i) g.lo = (g.lo << 8) | buf[i];
    // Keep headroom so that a burst within one millisecond does not overflow the random part.
    g.hi &= 0x7FFF;
    g.last_ms = ms;
  }
  return ulid_text(ms, g.hi, g.lo);
}

}  // namespace varno
