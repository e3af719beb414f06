// Loaded into the crash test's child (LD_PRELOAD): after every successful fsync or fdatasync of a log's
// record ("…-wal-id"), its bytes as they then stood are copied to $VARNO_SYNCED_RECORD. What a power cut
// leaves of the record is that copy (or no record, when it was never synced): the test puts it back in
// the record's place after a kill.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using SyncFn = int (*)(int);

void keep_if_record(int fd) {
  const char* to = std::getenv("VARNO_SYNCED_RECORD");
  if (!to) return;
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return;
  path[n] = '\0';
  if (!std::string_view(path, static_cast<std::size_t>(n)).ends_with("-wal-id")) return;
  char bytes[256];
  const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
  if (got < 0) return;
  const std::string tmp = std::string(to) + ".tmp";
  const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return;
  const bool whole = ::write(out, bytes, static_cast<std::size_t>(got)) == got;
  ::close(out);
  if (whole) ::rename(tmp.c_str(), to);
}

int synced(const char* name, int fd) {
  static SyncFn real_fsync = reinterpret_cast<SyncFn>(::dlsym(RTLD_NEXT, "fsync"));
  static SyncFn real_fdatasync = reinterpret_cast<SyncFn>(::dlsym(RTLD_NEXT, "fdatasync"));
  const int rc = std::strcmp(name, "fsync") == 0 ? real_fsync(fd) : real_fdatasync(fd);
  if (rc == 0) keep_if_record(fd);
  return rc;
}

}  // namespace

extern "C" int fsync(int fd) { return synced("fsync", fd); }
extern "C" int fdatasync(int fd) { return synced("fdatasync", fd); }
