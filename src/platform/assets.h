// The front end compiled into the program: a perfect-hash table from a file's path ("/index.html",
// "/assets/index-….js") to its bytes as one Brotli stream. Generated at build time; no file of the front
// end is read from disk at run time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace varno::platform {

struct Asset {
  std::string_view path;    // from the origin's root, beginning with "/"
  std::string_view brotli;  // the file as one complete Brotli stream
  std::size_t size;         // the file's size once decompressed
};

// Exact, case-sensitive match; nullptr when the table holds no such path.
const Asset* find_asset(std::string_view path);

// Every entry, for the table's own tests and benchmarks; serving never lists.
std::span<const Asset> all_assets();

}  // namespace varno::platform
