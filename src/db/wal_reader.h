// Reading a write-ahead log as SQLite's recovery reads it: the header and its checksum, then frame after
// frame while each one carries the header's salts and a running checksum that holds, up to the last frame
// that ends a transaction. Nothing here writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace varno::db::wal {

// The log's layout (all fields big-endian).
constexpr std::size_t kHeaderSize = 32;
constexpr std::uint32_t kMagic = 0x377f0682u;  // its lowest bit says the checksums read big-endian words
constexpr std::uint32_t kFormatVersion = 3007000u;
constexpr std::size_t kMagicAt = 0, kVersionAt = 4, kPageSizeAt = 8, kCheckpointAt = 12, kSalt1At = 16, kSalt2At = 20,
                      kHeaderSumAt = 24;
constexpr std::size_t kFrameHeaderSize = 24;
constexpr std::size_t kFramePageAt = 0, kFrameCommitSizeAt = 4, kFrameSaltsAt = 8, kFrameSumAt = 16;
constexpr std::uint32_t kMinPageSize = 512, kMaxPageSize = 65536;

inline std::uint32_t get_be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
// Little-endian: a log's checksums when its magic says so, and the record of the log.
inline std::uint32_t get_le32(const unsigned char* p) {
  return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | std::uint32_t(p[0]);
}

// Which log a header begins: SQLite gives each restart of the log a checkpoint sequence one higher and a
// first salt one higher than the log before, and a new random second salt.
struct Identity {
  std::uint32_t ckpt = 0, salt1 = 0, salt2 = 0;
  bool operator==(const Identity&) const = default;
};

Identity identity_of_header(const unsigned char* header);

// How many restarts lead from the log `earlier` to the log `later`: both the checkpoint sequence and the
// first salt advanced by that same count (at least one). A log of another file matches so by chance about
// once in 2^32.
std::optional<std::uint32_t> restarts_between(const Identity& earlier, const Identity& later);

struct LogFacts {
  bool replays = false;  // a valid header and at least one commit
  Identity id;
  std::uint32_t page_size = 0;
  std::uint32_t committed = 0;                    // frames up to and with the last commit
  std::uint32_t db_pages = 0;                     // the database's size in pages after that commit
  std::map<std::uint32_t, std::uint64_t> latest;  // page -> offset of its last committed image
};

// What SQLite would replay of the log at `path`; a missing or unreadable file replays nothing.
LogFacts read_log(const std::string& path);

}  // namespace varno::db::wal
