// The record's codec (a fixed little-endian layout with a checksum) and its writer.
#include "db/wal_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "db/read_file.h"

namespace varno::db::wal {

namespace {

constexpr const char* kTarget = "varno_lib::db";

// Layout: magic, version, state, ckpt, salt1, salt2, page size, frames, checksum; 4 bytes each.
constexpr std::array<unsigned char, 4> kRecordMagic = {'V', 'W', 'A', 'L'};
constexpr std::uint32_t kRecordVersion = 1;
constexpr std::size_t kRecordSize = 36;
constexpr std::size_t kSumAt = kRecordSize - 4;
constexpr std::uint32_t kFnvOffset = 2166136261u, kFnvPrime = 16777619u;

std::uint32_t get_le32(const unsigned char* p) {
  return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | std::uint32_t(p[0]);
}
void put_le32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t record_sum(const unsigned char* p) {
  std::uint32_t h = kFnvOffset;  // FNV-1a
  for (std::size_t i = 0; i < kSumAt; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

std::array<unsigned char, kRecordSize> encode(const Record& r) {
  std::array<unsigned char, kRecordSize> b{};
  std::memcpy(b.data(), kRecordMagic.data(), kRecordMagic.size());
  const std::uint32_t fields[] = {kRecordVersion, r.state, r.id.ckpt, r.id.salt1, r.id.salt2, r.page_size, r.frames};
  for (std::size_t i = 0; i < std::size(fields); ++i) put_le32(b.data() + 4 + 4 * i, fields[i]);
  put_le32(b.data() + kSumAt, record_sum(b.data()));
  return b;
}

RecordRead decode(int fd, Record& out) {
  unsigned char b[kRecordSize];
  if (::pread(fd, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) return RecordRead::Unreadable;
  if (std::memcmp(b, kRecordMagic.data(), kRecordMagic.size()) != 0 || get_le32(b + 4) != kRecordVersion ||
      get_le32(b + kSumAt) != record_sum(b))
    return RecordRead::Unreadable;
  const std::uint32_t state = get_le32(b + 8);
  if (state != Record::Live && state != Record::Ended) return RecordRead::Unreadable;
  out.state = static_cast<Record::State>(state);
  out.id = {get_le32(b + 12), get_le32(b + 16), get_le32(b + 20)};
  out.page_size = get_le32(b + 24);
  out.frames = get_le32(b + 28);
  return RecordRead::Read;
}

}  // namespace

RecordRead read_record_file(const std::string& path, Record& out) {
  ReadFile file(path);
  if (file.fd < 0) return errno == ENOENT ? RecordRead::Absent : RecordRead::Unreadable;
  return decode(file.fd, out);
}

bool RecordWriter::announce(const Record& r) {
  return write(r, /*durable=*/true, [](const Record*) { return true; });
}

void RecordWriter::count(const Record& r) {
  write(r, /*durable=*/false, [&](const Record* now) {
    return now && now->state == Record::Live && now->id == r.id && now->frames < r.frames;
  });
}

void RecordWriter::end() {
  Record ended;
  write(ended, /*durable=*/true, [&](const Record* now) {
    if (now) ended = {Record::Ended, now->id, now->page_size, 0};
    ended.state = Record::Ended;
    return true;
  });
}

template <class Decide>
bool RecordWriter::write(const Record& wanted, bool durable, Decide decide) {
  std::lock_guard lk(mu_);
  if (fd_ < 0 && !open_file()) return false;
  ::flock(fd_, LOCK_EX);
  Record now;
  bool have = decode(fd_, now) == RecordRead::Read;
  bool ok = true;
  if (decide(have ? &now : nullptr)) {
    auto bytes = encode(wanted);
    ok = ::pwrite(fd_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    if (ok && durable) ok = ::fdatasync(fd_) == 0;
    if (ok && durable && created_) {
      // A new file's name is on storage only once its folder is.
      std::string dir = path_.substr(0, path_.find_last_of('/') + 1);
      int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ok = dfd >= 0 && ::fsync(dfd) == 0;
      if (dfd >= 0) ::close(dfd);
      created_ = !ok;
    }
  }
  ::flock(fd_, LOCK_UN);
  if (!ok) log::warn(kTarget, "write-ahead log record not written", {{"path", path_}, {"error", std::strerror(errno)}});
  return ok;
}

bool RecordWriter::open_file() {
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    created_ = true;
    return true;
  }
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  return fd_ >= 0;
}

}  // namespace varno::db::wal
