// The record's codec (a fixed little-endian layout with a checksum) and its writer.
#include "db/wal_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/durable_file.h"
#include "core/log.h"
#include "db/read_file.h"

namespace varno::db::wal {

namespace {

constexpr const char* kTarget = "varno_lib::db";

// The record's layout: one 4-byte little-endian field at each of these offsets, the checksum last. The
// first version had no "previous" (its records read as having lost no commit) and its sum stood there.
namespace at {
constexpr std::size_t kMagic = 0, kVersion = 4, kState = 8, kCkpt = 12, kSalt1 = 16, kSalt2 = 20, kPageSize = 24,
                      kFrames = 28, kPrevious = 32, kSum = 36;
}  // namespace at
constexpr std::size_t kFieldSize = 4;
constexpr std::size_t kRecordSize = at::kSum + kFieldSize;
constexpr std::size_t kFirstVersionSize = at::kPrevious + kFieldSize;
static_assert(kRecordSize == 10 * kFieldSize, "every field of the record has its offset, none overlaps");
static_assert(kFirstVersionSize == kRecordSize - kFieldSize, "the first version lacks only \"previous\"");

constexpr std::array<unsigned char, kFieldSize> kRecordMagic = {'V', 'W', 'A', 'L'};
constexpr std::uint32_t kRecordVersion = 2;
constexpr std::uint32_t kFirstVersion = 1;
constexpr std::uint32_t kFnvOffset = 2166136261u, kFnvPrime = 16777619u;

void put_le32(unsigned char* p, std::uint32_t v) {
  for (std::size_t i = 0; i < kFieldSize; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// FNV-1a over the `size` bytes before the sum.
std::uint32_t record_sum(const unsigned char* p, std::size_t size) {
  std::uint32_t h = kFnvOffset;
  for (std::size_t i = 0; i + kFieldSize < size; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

std::array<unsigned char, kRecordSize> encode(const Record& r) {
  std::array<unsigned char, kRecordSize> b{};
  unsigned char* p = b.data();
  std::memcpy(p + at::kMagic, kRecordMagic.data(), kRecordMagic.size());
  put_le32(p + at::kVersion, kRecordVersion);
  put_le32(p + at::kState, r.state);
  put_le32(p + at::kCkpt, r.id.ckpt);
  put_le32(p + at::kSalt1, r.id.salt1);
  put_le32(p + at::kSalt2, r.id.salt2);
  put_le32(p + at::kPageSize, r.page_size);
  put_le32(p + at::kFrames, r.frames);
  put_le32(p + at::kPrevious, r.previous);
  put_le32(p + at::kSum, record_sum(p, kRecordSize));
  return b;
}

RecordRead decode(int fd, Record& out) {
  unsigned char b[kRecordSize];
  const ssize_t n = ::pread(fd, b, sizeof b, 0);
  if (n < static_cast<ssize_t>(kFirstVersionSize) ||
      std::memcmp(b + at::kMagic, kRecordMagic.data(), kRecordMagic.size()) != 0)
    return RecordRead::Unreadable;
  const std::uint32_t version = get_le32(b + at::kVersion);
  const std::size_t size = version == kFirstVersion ? kFirstVersionSize : kRecordSize;
  if ((version != kFirstVersion && version != kRecordVersion) || n < static_cast<ssize_t>(size) ||
      get_le32(b + size - kFieldSize) != record_sum(b, size))
    return RecordRead::Unreadable;
  const std::uint32_t state = get_le32(b + at::kState);
  if (state != Record::Live && state != Record::Ended) return RecordRead::Unreadable;
  out.state = static_cast<Record::State>(state);
  out.id = {get_le32(b + at::kCkpt), get_le32(b + at::kSalt1), get_le32(b + at::kSalt2)};
  out.page_size = get_le32(b + at::kPageSize);
  out.frames = get_le32(b + at::kFrames);
  out.previous = version == kFirstVersion ? out.frames : get_le32(b + at::kPrevious);
  return RecordRead::Read;
}

// Whatever lies under the record's name and is not a regular file of its own (a link, a FIFO, a file with
// another name too) is taken away, so that the record is made anew there and never written through to
// something else. False, errno set, when it cannot be.
bool clear_planted(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISREG(st.st_mode) && st.st_nlink == 1) return true;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (::unlink(path.c_str()) != 0) return false;
  log::warn(kTarget, "write-ahead log record replaced: not a file of its own", {{"path", path}});
  return true;
}

constexpr int kOwnFileFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

}  // namespace

RecordRead read_record_file(const std::string& path, Record& out) {
  ReadFile file(path, ReadFile::Only::OwnFile);
  if (file.fd < 0) return errno == ENOENT ? RecordRead::Absent : RecordRead::Unreadable;
  return decode(file.fd, out);
}

std::error_code RecordWriter::check_writable() {
  std::lock_guard lk(mu_);
  if (fd_ >= 0) return {};
  if (!clear_planted(path_)) return last_errno();
  fd_ = ::open(path_.c_str(), kOwnFileFlags);
  if (fd_ >= 0) {
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) return {};
    ::close(fd_);
    fd_ = -1;
    return std::make_error_code(std::errc::invalid_argument);
  }
  if (errno != ENOENT) return last_errno();
  // A missing folder is SQLite's to report when it opens the file there.
  if (::access(folder_of(path_).c_str(), W_OK | X_OK) != 0 && errno != ENOENT) return last_errno();
  return {};
}

bool RecordWriter::name(const Record& r, std::error_code* why) {
  return write(
      Sync::Always, [&](const Record*) { return std::optional(r); }, why);
}

bool RecordWriter::count(const Record& r) {
  return write(Sync::NewLog, [&](const Record* now) -> std::optional<Record> {
    Record next = r;
    if (now && now->id == r.id) {
      if (now->state == Record::Live && now->frames >= r.frames) return std::nullopt;
      next.previous = now->state == Record::Live ? now->frames : 0;
    } else if (now && restarts_between(r.id, now->id)) {
      return std::nullopt;  // another process of ours began a later log meanwhile
    }
    assert(!now || now->id != next.id || now->state != Record::Live || next.frames > now->frames);
    return next;
  });
}

void RecordWriter::end() {
  write(Sync::Always, [&](const Record* now) {
    Record ended;
    if (now) ended = {Record::Ended, now->id, now->page_size, 0, 0};
    ended.state = Record::Ended;
    return std::optional(ended);
  });
}

template <class Decide>
bool RecordWriter::write(Sync sync, Decide decide, std::error_code* why) {
  std::lock_guard lk(mu_);
  if (fd_ < 0 && !open_file()) {
    if (why) *why = last_errno();
    return false;
  }
  int locked;
  while ((locked = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
  }
  locked_ = locked == 0;
  Record now;
  bool have = decode(fd_, now) == RecordRead::Read;
  bool ok = true;
  const std::optional<Record> wanted = decide(have ? &now : nullptr);
  if (wanted) {
    auto bytes = encode(*wanted);
    assert(locked_);
    const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), 0);
    ok = written == static_cast<ssize_t>(bytes.size());
    // A short write leaves errno as it was: the disk had room for part of the record only.
    if (!ok && written >= 0) errno = ENOSPC;
  }
  // The log the record names from now on. Put on storage even when the record already named it: the
  // bytes there may not be on storage yet.
  const std::optional<Identity> named = wanted && wanted->state == Record::Live ? std::optional(wanted->id)
                                        : have && now.state == Record::Live     ? std::optional(now.id)
                                                                                : std::nullopt;
  const bool durable = sync == Sync::Always || named != on_storage_;
  if (ok && durable) ok = ::fdatasync(fd_) == 0;
  if (ok && durable) on_storage_ = named;
  if (ok && durable && created_) {
    // A new file's name is on storage only once its folder is.
    ok = !sync_folder(folder_of(path_));
    created_ = !ok;
  }
  const std::error_code failure = ok ? std::error_code() : last_errno();
  locked_ = false;
  ::flock(fd_, LOCK_UN);
  if (why) *why = failure;
  if (!ok) log::warn(kTarget, "write-ahead log record not written", {{"path", path_}, {"error", failure.message()}});
  return ok;
}

bool RecordWriter::open_file() {
  if (!clear_planted(path_)) return false;
  fd_ = ::open(path_.c_str(), kOwnFileFlags | O_CREAT | O_EXCL, 0600);
  if (fd_ >= 0) {
    created_ = true;
    return true;
  }
  fd_ = ::open(path_.c_str(), kOwnFileFlags | O_CREAT, 0600);
  return fd_ >= 0;
}

}  // namespace varno::db::wal
