// A file opened for reading by its descriptor, closed on every way out.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace varno::db {

struct ReadFile {
  // Any: whatever the path leads to. OwnFile: a small file the program keeps beside the database, read only
  // when a regular file of one name lies there: a link planted in its place is not followed, and a FIFO is
  // neither waited on nor read (errno ELOOP or EINVAL then).
  enum class Only { Any, OwnFile };

  explicit ReadFile(const std::string& path, Only only = Only::Any) : fd(open_for(path, only)) {}
  ~ReadFile() {
    if (fd >= 0) ::close(fd);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  const int fd;  // negative when the file could not be opened (errno says why)

 private:
  static int open_for(const std::string& path, Only only) {
    if (only == Only::Any) return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)) {
      ::close(fd);
      errno = EINVAL;
      return -1;
    }
    return fd;
  }
};

}  // namespace varno::db
