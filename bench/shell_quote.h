// A word quoted for /bin/sh, for the benchmarks that run the sqlite3 shell beside the program.
#pragma once

#include <string>

namespace varno::bench {

inline std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace varno::bench
