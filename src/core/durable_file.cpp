// Syncing files and folders, and the temporary-file-and-rename rewrite of a small file.
#include "core/durable_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/ulid.h"

namespace varno {

namespace fs = std::filesystem;

namespace {

// The name is looked up relative to `dir_fd`; AT_FDCWD makes that the working directory. The
// descriptor is closed even when the sync fails, and the first failure is the one answered: a
// close error counts only if fsync succeeded.
std::error_code sync_opened(int dir_fd, const char* path, int flags) {
  int fd = ::openat(dir_fd, path, flags | O_CLOEXEC);
  if (fd < 0) return last_errno();
  std::error_code ec;
  if (::fsync(fd) != 0) ec = last_errno();
  if (::close(fd) != 0 && !ec) ec = last_errno();
  return ec;
}

// One write may take fewer bytes than offered, so `done` advances by what was taken and the rest
// is offered again: if 4 of 10 bytes go out, the next call offers 6. An interrupted call is
// repeated. A zero result becomes an I/O error, since the loop would otherwise not advance.
std::error_code write_all(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return last_errno();
    if (n == 0) return std::make_error_code(std::errc::io_error);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

// Call it straight after the failed call, before anything else can change errno.
std::error_code last_errno() { return {errno, std::generic_category()}; }

fs::path folder_of(const fs::path& path) {
  fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

std::error_code sync_file(const fs::path& path) { return sync_opened(AT_FDCWD, path.c_str(), O_RDONLY); }

std::error_code sync_folder(const fs::path& folder) {
  return sync_opened(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY);
}

std::error_code sync_parent_folder(int dir_fd) {
  return sync_opened(dir_fd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
}

fs::path temporary_beside(const fs::path& target) {
  fs::path tmp = target;
  // Staying in the target's folder keeps the later rename within one folder, and the ULID keeps
  // separate writes from sharing a name.
  tmp += "." + new_ulid() + ".tmp";
  return tmp;
}

std::error_code rename_durably(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_errno();
  return sync_folder(folder_of(to));
}

std::error_code write_file_durably(const fs::path& path, std::string_view bytes) {
  const fs::path tmp = temporary_beside(path);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) return last_errno();
  // Held while the file is written, so that a clean-up of killed runs' temporary files leaves it alone.
  ::flock(fd, LOCK_SH | LOCK_NB);
  std::error_code ec = write_all(fd, bytes);
  if (!ec && ::fsync(fd) != 0) ec = last_errno();
  if (::close(fd) != 0 && !ec) ec = last_errno();
  if (!ec) ec = rename_durably(tmp, path);
  if (ec) ::unlink(tmp.c_str());
  return ec;
}

}  // namespace varno
