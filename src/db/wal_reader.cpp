// The log reader: header, frames, checksums and the last commit, as SQLite's recovery reads them.
#include "db/wal_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "db/read_file.h"

namespace varno::db::wal {

namespace {

constexpr std::uint32_t kHalfRange = 0x80000000u;

// SQLite's running checksum over 8-byte steps, in the byte order the magic chose.
void checksum(bool big_endian, const unsigned char* p, std::size_t n, std::uint32_t& s1, std::uint32_t& s2) {
  // Each sum feeds the other, so the order of the two additions matters and swapped words change
  // the result. A tail under 8 bytes would be skipped, but the lengths passed here (24, 8 and the
  // page size) are all multiples of 8.
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    s1 += (big_endian ? get_be32(p + i) : get_le32(p + i)) + s2;
    s2 += (big_endian ? get_be32(p + i + 4) : get_le32(p + i + 4)) + s1;
  }
}

}  // namespace

Identity identity_of_header(const unsigned char* h) {
  return {get_be32(h + kCheckpointAt), get_be32(h + kSalt1At), get_be32(h + kSalt2At)};
}

std::optional<std::uint32_t> restarts_between(const Identity& earlier, const Identity& later) {
  // Modulo 2^32, as SQLite's counters wrap; a difference of half the range or more runs the other way.
  const std::uint32_t d = later.ckpt - earlier.ckpt;
  // Unsigned subtraction carries across the wrap: from 0xFFFFFFFF to 1 is 2 restarts, while from 5
  // back to 3 gives 0xFFFFFFFE and is refused.
  if (d == 0 || d >= kHalfRange || later.salt1 - earlier.salt1 != d) return std::nullopt;
  return d;
}

LogFacts read_log(const std::string& path) {
  LogFacts facts;
  ReadFile log_file(path);
  const int fd = log_file.fd;
  if (fd < 0) return facts;
  unsigned char h[kHeaderSize];
  if (::pread(fd, h, kHeaderSize, 0) != static_cast<ssize_t>(kHeaderSize)) return facts;
  const std::uint32_t magic = get_be32(h + kMagicAt), page_size = get_be32(h + kPageSizeAt);
  if ((magic & ~1u) != kMagic || get_be32(h + kVersionAt) != kFormatVersion || page_size < kMinPageSize ||
      page_size > kMaxPageSize || (page_size & (page_size - 1)) != 0)
    return facts;
  const bool big_endian = magic & 1u;
  // These sums run on from the header through every frame, so a frame verifies only if all before
  // it are intact and in order.
  std::uint32_t s1 = 0, s2 = 0;
  checksum(big_endian, h, kHeaderSumAt, s1, s2);
  if (s1 != get_be32(h + kHeaderSumAt) || s2 != get_be32(h + kHeaderSumAt + 4)) return facts;
  facts.id = identity_of_header(h);
  facts.page_size = page_size;

  std::vector<unsigned char> frame(kFrameHeaderSize + page_size);
  std::map<std::uint32_t, std::uint64_t> pending;  // images of the transaction not yet committed
  for (std::uint32_t n = 1;; ++n) {
    // With 4096-byte pages a frame takes 4120 bytes, so frame 2 starts at 32 + 4120 = 4152.
    const std::uint64_t off = kHeaderSize + std::uint64_t(n - 1) * frame.size();
    if (::pread(fd, frame.data(), frame.size(), static_cast<off_t>(off)) != static_cast<ssize_t>(frame.size())) break;
    const std::uint32_t page = get_be32(frame.data() + kFramePageAt);
    // Frames left over from before a restart carry other salts and end the scan here.
    if (page == 0 || std::memcmp(frame.data() + kFrameSaltsAt, h + kSalt1At, 8) != 0) break;
    // Only the page number and commit size are summed, not the salts or the stored sum.
    checksum(big_endian, frame.data(), kFrameSaltsAt, s1, s2);
    checksum(big_endian, frame.data() + kFrameHeaderSize, page_size, s1, s2);
    if (s1 != get_be32(frame.data() + kFrameSumAt) || s2 != get_be32(frame.data() + kFrameSumAt + 4)) break;
    // The offset is that of the frame's header; the page image starts kFrameHeaderSize bytes
    // later.
    pending[page] = off;
    if (const std::uint32_t size = get_be32(frame.data() + kFrameCommitSizeAt); size != 0) {
      // If frame 3 commits and frames 4 and 5 do not, committed stays 3 and the last two never
      // reach latest.
      for (const auto& [pg, at] : pending) facts.latest[pg] = at;
      pending.clear();
      facts.committed = n;
      facts.db_pages = size;
    }
  }
  facts.replays = facts.committed > 0;
  return facts;
}

}  // namespace varno::db::wal
