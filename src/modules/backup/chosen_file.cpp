// Opening, checking and copying the file chosen for a restore.
#include "modules/backup/chosen_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/durable_file.h"
#include "core/text.h"
#include "modules/backup/data_files.h"
#include "modules/backup/file_steps.h"

namespace varno::backup {

namespace {

constexpr const char* kUnreadableFile = "backup.unreadable_file";
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

AppError unreadable(const std::string& path, const std::string& why) {
  return AppError::validation(kUnreadableFile)
      .with_detail(fmt::format("Не удалось прочитать файл {} ({})", quoted_path(path), why));
}

// Why the file open at `st` is no file to restore from, or nothing.
const char* not_a_file(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "это папка, а не файл";
  if (!S_ISREG(st.st_mode)) return "это не обычный файл";
  return nullptr;
}

// The whole of `from` (from its start) written into `to`; answers the failed side's error, the other empty.
struct CopyFailure {
  std::error_code read, write;
};
CopyFailure copy_all(int from, int to) {
  off_t in = 0, out = 0;
  // In the kernel where it can; a file system that cannot (or an error, to learn its side) takes the loop.
  for (;;) {
    ssize_t n = ::copy_file_range(from, &in, to, &out, std::size_t{1} << 30, 0);
    if (n == 0) return {};
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
  }
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    ssize_t n = ::pread(from, buffer.data(), buffer.size(), in);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {last_errno(), {}};
    if (n == 0) return {};
    in += n;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::pwrite(to, buffer.data() + done, n - done, out);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return {{}, w < 0 ? last_errno() : std::make_error_code(std::errc::io_error)};
      done += w;
      out += w;
    }
  }
}

// SQLite's shared lock on a database file (a read lock on its pending byte while the shared range is read
// locked), taken as an open file description's lock: it is this descriptor's alone, and closing another
// descriptor of the file in this process leaves it, as closing this one leaves the pool's. While it is held,
// no other program's connection commits into the file in the rollback journal. A writer holding the file
// is waited for as a connection's busy timeout waits; then the file is busy.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;
constexpr auto kBusyWait = std::chrono::milliseconds(5000);
constexpr auto kBusyRetry = std::chrono::milliseconds(20);

bool lock_range(int fd, short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void lock_shared(int fd) {
  const auto give_up = std::chrono::steady_clock::now() + kBusyWait;
  for (;;) {
    if (lock_range(fd, F_RDLCK, kPendingByte, 1)) {
      const bool shared = lock_range(fd, F_RDLCK, kSharedFirst, kSharedSize);
      lock_range(fd, F_UNLCK, kPendingByte, 1);
      if (shared) return;
    }
    // A file system without these locks has no writer to wait for.
    if (errno != EAGAIN && errno != EACCES) return;
    if (std::chrono::steady_clock::now() >= give_up) throw AppError::validation("backup.database_busy");
    std::this_thread::sleep_for(kBusyRetry);
  }
}

void copy_checked(int from, const std::string& from_path, int to, const std::string& to_path) {
  const CopyFailure failed = copy_all(from, to);
  if (failed.read) throw unreadable(from_path, os_error_text(failed.read));
  if (failed.write) throw io_error_at("Copy backup", to_path, failed.write);
}

}  // namespace

ChosenFile::ChosenFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), kOpenFlags);
  if (fd_ < 0) {
    const auto ec = last_errno();
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
      throw AppError::not_found("backup file " + quoted_path(path)).naming();
    throw unreadable(path, os_error_text(ec));
  }
  if (::fstat(fd_, &status_) != 0) {
    const auto ec = last_errno();
    ::close(fd_);
    throw unreadable(path, os_error_text(ec));
  }
  if (const char* why = not_a_file(status_)) {
    ::close(fd_);
    throw unreadable(path, why);
  }
  file_step(FileStep::ChosenOpened, path_);
}

ChosenFile::~ChosenFile() {
  if (!keep_open_) ::close(fd_);
}

bool ChosenFile::is(const std::string& path) const {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == status_.st_dev && st.st_ino == status_.st_ino;
}

void ChosenFile::copy_into(const TemporarySnapshot& tmp) const {
  lock_shared(fd_);
  copy_checked(fd_, path_, tmp.fd(), tmp.path());
  for (const char* suffix : {"-wal", "-journal"}) {
    const std::string log = path_ + suffix;
    const int fd = ::open(log.c_str(), kOpenFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) continue;
    if (fd < 0) throw unreadable(log, os_error_text(last_errno()));
    struct stat st {};
    const char* why = ::fstat(fd, &st) != 0 ? "" : not_a_file(st);
    if (why) {
      const std::string text = *why ? std::string(why) : os_error_text(last_errno());
      ::close(fd);
      throw unreadable(log, text);
    }
    const int to = tmp.create_companion(suffix);
    try {
      copy_checked(fd, log, to, tmp.path() + suffix);
    } catch (...) {
      ::close(fd);
      ::close(to);
      throw;
    }
    ::close(fd);
    ::close(to);
  }
}

}  // namespace varno::backup
