// A file opened for reading by its descriptor, closed on every way out.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace varno::db {

struct ReadFile {
  explicit ReadFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadFile() {
    if (fd >= 0) ::close(fd);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  const int fd;  // negative when the file could not be opened (errno says why)
};

}  // namespace varno::db
