// Private files: creation 0600 and tightening of an existing file's mode.
#include "core/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace varno {

namespace {
constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;
constexpr mode_t kGroupAndOther = S_IRWXG | S_IRWXO;

std::error_code last_errno() { return {errno, std::generic_category()}; }
}  // namespace

int create_private_file(const std::filesystem::path& path, std::error_code& ec) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateMode);
  ec = fd < 0 ? last_errno() : std::error_code();
  return fd;
}

std::error_code write_private_file(const std::filesystem::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateMode);
  if (fd < 0) return last_errno();
  std::error_code ec;
  struct stat st {};
  // A file written before by a looser umask keeps its mode through O_TRUNC.
  if (::fstat(fd, &st) != 0 || ((st.st_mode & kGroupAndOther) != 0 && ::fchmod(fd, st.st_mode & 07700) != 0))
    ec = last_errno();
  for (std::size_t done = 0; !ec && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ec = n < 0 ? last_errno() : std::make_error_code(std::errc::io_error);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && !ec) ec = last_errno();
  return ec;
}

std::error_code make_private(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::error_code() : last_errno();
  if (!(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || st.st_uid != ::geteuid()) return {};
  if ((st.st_mode & kGroupAndOther) == 0) return {};
  if (::chmod(path.c_str(), st.st_mode & 07700) != 0) return last_errno();
  return {};
}

}  // namespace varno
