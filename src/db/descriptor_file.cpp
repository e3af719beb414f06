// The file system of DescriptorFile: its registered names map to descriptors; a journal beside one lives in
// memory; nothing is ever opened, removed or looked up by name.
#include "db/descriptor_file.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include <fmt/format.h>

namespace varno::db {

namespace {

// Gives SQLite a file system in which a main database is a number looked up in a table and
// everything else is a string in memory. A DescriptorFile enters its descriptor in the shared
// registry under a fresh name and builds a URI from it; SQLite, opening that URI, comes to
// `x_open`, which finds the descriptor, and later reads, writes and syncs go straight to it. The
// registry is guarded by its mutex. The object must exist before SQLite opens the URI, and the
// descriptor must stay open until SQLite has closed the file.
constexpr const char* kVfsName = "varno-descriptor";

// Registered names and their descriptors. Never destroyed: a snapshot of a detached task may still end
// while the process exits.
struct Registry {
  std::mutex mu;
  // The transparent comparator lets `x_open` search by string_view without building a string.
  std::map<std::string, int, std::less<>> files;
  unsigned long next = 0;
};
Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

// The system's own file system, set in `register_once` and used only for randomness, sleep and
// time.
sqlite3_vfs* g_unix = nullptr;
sqlite3_vfs g_vfs;

// SQLite allocates this much memory (szOsFile) for each open file and passes it around as
// sqlite3_file*. `base` must stay the first member, or the cast in `file_of` would point at the
// wrong place.
struct File {
  sqlite3_file base;
  int fd;               // the registered descriptor, or -1 for a journal kept in memory
  std::string* memory;  // the journal's bytes
};

File& file_of(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }

// Reads errno, so it must be called straight after the failed write. A full disk or quota becomes
// SQLITE_FULL, which DbError::is_disk_full recognises by its code alone.
int write_error() { return errno == ENOSPC || errno == EDQUOT ? SQLITE_FULL : SQLITE_IOERR_WRITE; }

// Leaves the descriptor open, since it belongs to the caller of DescriptorFile. For a main
// database `memory` is null and the delete does nothing.
int x_close(sqlite3_file* f) {
  delete file_of(f).memory;
  file_of(f).memory = nullptr;
  return SQLITE_OK;
}

int x_read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  File& file = file_of(f);
  auto* out = static_cast<char*>(buf);
  std::size_t got = 0;
  if (file.fd < 0) {
    const std::string& bytes = *file.memory;
    if (static_cast<std::uint64_t>(offset) < bytes.size())
      got = std::min<std::size_t>(amount, bytes.size() - static_cast<std::size_t>(offset));
    // The offset is added only when there is something to copy, so a read beyond the journal's end
    // forms no pointer outside the buffer.
    std::memcpy(out, bytes.data() + (got ? offset : 0), got);
  } else {
    // pread may return less than asked, so it is repeated from where it stopped until the amount
    // is reached or 0 marks the end of the file. Reading 4096 bytes at 2048 of a 4096-byte file
    // gets 2048; the other 2048 are zeroed below and the short read is reported.
    while (got < static_cast<std::size_t>(amount)) {
      ssize_t n = ::pread(file.fd, out + got, amount - got, offset + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return SQLITE_IOERR_READ;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  if (got == static_cast<std::size_t>(amount)) return SQLITE_OK;
  // SQLite reads past the end of a file it is filling, and expects zeros there.
  std::memset(out + got, 0, amount - got);
  return SQLITE_IOERR_SHORT_READ;
}

int x_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  File& file = file_of(f);
  const auto* in = static_cast<const char*>(buf);
  if (file.fd < 0) {
    std::string& bytes = *file.memory;
    // A write past the end grows the journal first, filling any gap with zeros as a real file
    // would.
    if (bytes.size() < static_cast<std::size_t>(offset) + amount) bytes.resize(offset + amount);
    std::memcpy(bytes.data() + offset, in, amount);
    return SQLITE_OK;
  }
  for (std::size_t done = 0; done < static_cast<std::size_t>(amount);) {
    ssize_t n = ::pwrite(file.fd, in + done, amount - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so it is reported as a plain write error without consulting it;
    // otherwise the loop could spin without progress.
    if (n <= 0) return n < 0 ? write_error() : SQLITE_IOERR_WRITE;
    done += static_cast<std::size_t>(n);
  }
  return SQLITE_OK;
}

int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
  File& file = file_of(f);
  if (file.fd < 0) {
    file.memory->resize(static_cast<std::size_t>(size));
    return SQLITE_OK;
  }
  return ::ftruncate(file.fd, size) == 0 ? SQLITE_OK : SQLITE_IOERR_TRUNCATE;
}

int x_sync(sqlite3_file* f, int flags) {
  File& file = file_of(f);
  // The journal has nothing on disk to flush.
  if (file.fd < 0) return SQLITE_OK;
  int rc = (flags & SQLITE_SYNC_DATAONLY) ? ::fdatasync(file.fd) : ::fsync(file.fd);
  return rc == 0 ? SQLITE_OK : SQLITE_IOERR_FSYNC;
}

int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
  File& file = file_of(f);
  if (file.fd < 0) {
    *size = static_cast<sqlite3_int64>(file.memory->size());
    return SQLITE_OK;
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return SQLITE_IOERR_FSTAT;
  *size = st.st_size;
  return SQLITE_OK;
}

// No other connection can know the file: locks have nothing to exclude.
int x_lock(sqlite3_file*, int) { return SQLITE_OK; }
// Answers that nobody holds a reserved lock.
int x_check_reserved_lock(sqlite3_file*, int* out) {
  *out = 0;
  return SQLITE_OK;
}
// SQLITE_NOTFOUND tells SQLite that the request is not handled here, so it falls back to its
// default behaviour.
int x_file_control(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int x_sector_size(sqlite3_file*) { return 4096; }
// Declares that a write interrupted by a power cut does not damage bytes outside its own range.
int x_device_characteristics(sqlite3_file*) { return SQLITE_IOCAP_POWERSAFE_OVERWRITE; }

// Version 1: no shared memory (the file is never in WAL mode) and no memory mapping.
sqlite3_io_methods make_methods() {
  sqlite3_io_methods m{};
  m.iVersion = 1;
  m.xClose = x_close;
  m.xRead = x_read;
  m.xWrite = x_write;
  m.xTruncate = x_truncate;
  m.xSync = x_sync;
  m.xFileSize = x_file_size;
  m.xLock = x_lock;
  // Unlocking shares the locking function, since both do nothing.
  m.xUnlock = x_lock;
  m.xCheckReservedLock = x_check_reserved_lock;
  m.xFileControl = x_file_control;
  m.xSectorSize = x_sector_size;
  m.xDeviceCharacteristics = x_device_characteristics;
  return m;
}
const sqlite3_io_methods kMethods = make_methods();

int x_open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out_flags) {
  // SQLite hands over raw memory. Starting it zeroed leaves pMethods null until the end, and
  // SQLite calls xClose only when pMethods is set, so a failed open is not closed.
  File& file = *new (f) File{};
  file.fd = -1;
  if (flags & SQLITE_OPEN_MAIN_DB) {
    Registry& r = registry();
    std::lock_guard lk(r.mu);
    // SQLite passes a null name for temporary files, hence the test before the lookup. An
    // unregistered name fails and never creates a file.
    auto it = name ? r.files.find(std::string_view(name)) : r.files.end();
    if (it == r.files.end()) return SQLITE_CANTOPEN;
    file.fd = it->second;
  } else {
    // Allocated without throwing, because an exception must not pass through SQLite's C code.
    file.memory = new (std::nothrow) std::string();
    if (!file.memory) return SQLITE_NOMEM;
  }
  file.base.pMethods = &kMethods;
  if (out_flags) *out_flags = flags;
  return SQLITE_OK;
}

int x_delete(sqlite3_vfs*, const char*, int) { return SQLITE_OK; }

// Answers that no such file exists, so SQLite finds no leftover journal to roll back when it opens
// the database.
int x_access(sqlite3_vfs*, const char*, int, int* out) {
  *out = 0;
  return SQLITE_OK;
}

int x_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  // `size` counts the terminating zero, so a name of exactly that length does not fit. The name is
  // copied unchanged because `x_open` looks it up exactly as registered.
  if (static_cast<int>(std::strlen(name)) >= size) return SQLITE_CANTOPEN;
  std::strcpy(out, name);
  return SQLITE_OK;
}

int x_randomness(sqlite3_vfs*, int n, char* out) { return g_unix->xRandomness(g_unix, n, out); }
int x_sleep(sqlite3_vfs*, int us) { return g_unix->xSleep(g_unix, us); }
int x_current_time(sqlite3_vfs*, double* t) { return g_unix->xCurrentTime(g_unix, t); }
int x_get_last_error(sqlite3_vfs*, int, char*) { return 0; }
int x_current_time_int64(sqlite3_vfs*, sqlite3_int64* t) { return g_unix->xCurrentTimeInt64(g_unix, t); }

void register_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_unix = sqlite3_vfs_find("unix");
    // Version 2 is what makes SQLite use xCurrentTimeInt64. Fields not set here stay null, as
    // g_vfs is static, and it must be static because SQLite keeps the pointer.
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = sizeof(File);
    g_vfs.mxPathname = 512;
    g_vfs.zName = kVfsName;
    g_vfs.xOpen = x_open;
    g_vfs.xDelete = x_delete;
    g_vfs.xAccess = x_access;
    g_vfs.xFullPathname = x_full_pathname;
    g_vfs.xRandomness = x_randomness;
    g_vfs.xSleep = x_sleep;
    g_vfs.xCurrentTime = x_current_time;
    g_vfs.xGetLastError = x_get_last_error;
    g_vfs.xCurrentTimeInt64 = x_current_time_int64;
    // Not the default, so only a URI that names this file system reaches it.
    sqlite3_vfs_register(&g_vfs, /*makeDflt=*/0);
  });
}

}  // namespace

DescriptorFile::DescriptorFile(int fd) {
  register_once();
  Registry& r = registry();
  std::lock_guard lk(r.mu);
  // The counter rises under the lock and is never reused, so names stay distinct. The first gives
  // "/descriptor-1" and the URI "file:/descriptor-1?vfs=varno-descriptor".
  std::string name = fmt::format("/descriptor-{}", ++r.next);
  uri_ = fmt::format("file:{}?vfs={}", name, kVfsName);
  r.files.emplace(std::move(name), fd);
}

DescriptorFile::~DescriptorFile() {
  Registry& r = registry();
  std::lock_guard lk(r.mu);
  // Cuts the registered name back out of the URI: 5 skips "file:", and the length runs up to the
  // '?'. Only later opens are affected, as an open file holds its own copy of the descriptor
  // number.
  r.files.erase(uri_.substr(5, uri_.find('?') - 5));
}

}  // namespace varno::db
