// Private files: creation 0600 and tightening of an existing file's mode.
#include "core/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/durable_file.h"

namespace varno {

namespace {
constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;
constexpr mode_t kGroupAndOther = S_IRWXG | S_IRWXO;
}  // namespace

int create_private_file(const std::filesystem::path& path, std::error_code& ec) {
  // The access mode limits only this descriptor; the file itself gets 0600. The umask can only
  // take bits away, so group and others never gain any.
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateMode);
  ec = fd < 0 ? last_errno() : std::error_code();
  return fd;
}

std::error_code make_private(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::error_code() : last_errno();
  // lstat describes a symbolic link itself, not its target, so a link fails this test and its
  // target is not touched.
  if (!(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || st.st_uid != ::geteuid()) return {};
  if ((st.st_mode & kGroupAndOther) == 0) return {};
  // Only group and other bits go: 0644 becomes 0600, and a folder's 0755 becomes 0700.
  if (::chmod(path.c_str(), st.st_mode & 07700) != 0) return last_errno();
  return {};
}

}  // namespace varno
