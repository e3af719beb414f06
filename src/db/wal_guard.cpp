// The write-ahead log's record and the check before opening: a file-system layer over SQLite's own that
// sees the log's header, commit frames, syncs, truncation and deletion of claimed files, and the reading of
// a log as SQLite's recovery reads it (header and frame checksums, the last commit).
#include "db/wal_guard.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "db/sqlite.h"

namespace varno::db {

namespace {

constexpr const char* kTarget = "varno_lib::db";
constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kFrameHeaderSize = 24;

std::uint32_t get_be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
std::uint32_t get_le32(const unsigned char* p) {
  return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | std::uint32_t(p[0]);
}
void put_le32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A file opened for reading, closed on every way out.
struct ReadFile {
  explicit ReadFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadFile() {
    if (fd >= 0) ::close(fd);
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  const int fd;
};

// ---- the record ----

// Which log the file's own is: its header's checkpoint sequence and salts, and how many of its frames a
// commit has synced; or that the log ended (deleted, or truncated to nothing) after the one named.
struct Identity {
  std::uint32_t ckpt = 0, salt1 = 0, salt2 = 0;
  bool operator==(const Identity&) const = default;
};
struct Record {
  enum State : std::uint32_t { Live = 1, Ended = 2 } state = Live;
  Identity id;
  std::uint32_t page_size = 0, frames = 0;
};

constexpr std::array<unsigned char, 4> kRecordMagic = {'V', 'W', 'A', 'L'};
constexpr std::size_t kRecordSize = 36;  // magic, version, state, ckpt, salt1, salt2, page size, frames, sum

std::uint32_t record_sum(const unsigned char* p) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < kRecordSize - 4; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

std::array<unsigned char, kRecordSize> encode(const Record& r) {
  std::array<unsigned char, kRecordSize> b{};
  std::memcpy(b.data(), kRecordMagic.data(), 4);
  const std::uint32_t fields[] = {1, r.state, r.id.ckpt, r.id.salt1, r.id.salt2, r.page_size, r.frames};
  for (std::size_t i = 0; i < std::size(fields); ++i) put_le32(b.data() + 4 + 4 * i, fields[i]);
  put_le32(b.data() + kRecordSize - 4, record_sum(b.data()));
  return b;
}

enum class RecordRead { Absent, Unreadable, Read };

RecordRead decode(int fd, Record& out) {
  unsigned char b[kRecordSize];
  if (::pread(fd, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) return RecordRead::Unreadable;
  if (std::memcmp(b, kRecordMagic.data(), 4) != 0 || get_le32(b + 4) != 1 ||
      get_le32(b + kRecordSize - 4) != record_sum(b))
    return RecordRead::Unreadable;
  const std::uint32_t state = get_le32(b + 8);
  if (state != Record::Live && state != Record::Ended) return RecordRead::Unreadable;
  out.state = static_cast<Record::State>(state);
  out.id = {get_le32(b + 12), get_le32(b + 16), get_le32(b + 20)};
  out.page_size = get_le32(b + 24);
  out.frames = get_le32(b + 28);
  return RecordRead::Read;
}

RecordRead read_record_file(const std::string& path, Record& out) {
  ReadFile file(path);
  if (file.fd < 0) return errno == ENOENT ? RecordRead::Absent : RecordRead::Unreadable;
  return decode(file.fd, out);
}

// One claimed database of this process: where its record lies and the descriptor it is written through.
// Writers of several processes take an exclusive lock on the record file around each read-and-write.
class Claimed {
 public:
  explicit Claimed(std::string record_path) : path_(std::move(record_path)) {}

  // A new log header: the record names it, on storage before the header is written. Answers false when
  // the record cannot be written (the header is then not written either).
  bool announce(const Record& r) {
    return write(r, /*durable=*/true, [](const Record*) { return true; });
  }

  // A commit's frames are on storage: the count rises, for the log the record names only.
  void count(const Record& r) {
    write(r, /*durable=*/false, [&](const Record* now) {
      return now && now->state == Record::Live && now->id == r.id && now->frames < r.frames;
    });
  }

  // The log is gone: nothing of it can be replayed any more.
  void end() {
    Record ended;
    write(ended, /*durable=*/true, [&](const Record* now) {
      if (now) ended = {Record::Ended, now->id, now->page_size, 0};
      ended.state = Record::Ended;
      return true;
    });
  }

 private:
  template <class Decide>
  bool write(const Record& wanted, bool durable, Decide decide) {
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
    if (!ok)
      log::warn(kTarget, "write-ahead log record not written", {{"path", path_}, {"error", std::strerror(errno)}});
    return ok;
  }

  bool open_file() {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      created_ = true;
      return true;
    }
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return fd_ >= 0;
  }

  const std::string path_;
  std::mutex mu_;
  int fd_ = -1;  // kept for the life of the process
  bool created_ = false;
};

// Claimed databases by the name SQLite opens their log under (the database's full path and "-wal").
std::mutex g_claims_mu;
std::map<std::string, std::shared_ptr<Claimed>, std::less<>> g_claims;

std::shared_ptr<Claimed> claimed_log(std::string_view wal_name) {
  std::lock_guard lk(g_claims_mu);
  auto it = g_claims.find(wal_name);
  return it == g_claims.end() ? nullptr : it->second;
}

// ---- the file-system layer ----

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

// An open log of a claimed database: the layer's part, then (at kRealOffset) SQLite's own file object.
struct WalFile {
  sqlite3_file base;
  Claimed* claimed;  // claims live until the process ends
  bool known;        // the header below was read from the log or written through this handle
  Identity id;
  std::uint32_t page_size;
  std::uint64_t commit_end;  // end of the last commit frame written under that header
  bool committed;            // a commit frame was written since the last sync
};
constexpr std::size_t kRealOffset = (sizeof(WalFile) + 15) / 16 * 16;

WalFile* wal(sqlite3_file* f) { return reinterpret_cast<WalFile*>(f); }
sqlite3_file* real(WalFile* w) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(w) + kRealOffset); }
sqlite3_file* real(sqlite3_file* f) { return real(wal(f)); }

Identity identity_of_header(const unsigned char* h) { return {get_be32(h + 12), get_be32(h + 16), get_be32(h + 20)}; }

bool refresh_header(WalFile* w) {
  unsigned char h[kHeaderSize];
  if (real(w)->pMethods->xRead(real(w), h, kHeaderSize, 0) != SQLITE_OK) return false;
  w->id = identity_of_header(h);
  w->page_size = get_be32(h + 8);
  w->commit_end = 0;
  w->known = w->page_size >= 512;
  return w->known;
}

int wal_close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int wal_read(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  return real(f)->pMethods->xRead(real(f), buf, amt, off);
}

int wal_write(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  WalFile* w = wal(f);
  const auto* p = static_cast<const unsigned char*>(buf);
  if (off == 0 && amt >= static_cast<int>(kHeaderSize)) {
    Record r{Record::Live, identity_of_header(p), get_be32(p + 8), 0};
    if (!w->claimed->announce(r)) return SQLITE_IOERR_WRITE;
    w->id = r.id;
    w->page_size = r.page_size;
    w->commit_end = 0;
    w->known = true;
  } else if (amt == static_cast<int>(kFrameHeaderSize) && off >= static_cast<sqlite3_int64>(kHeaderSize)) {
    // A frame's header: its salts say which log it belongs to (another process may have begun a new one).
    if (!w->known || get_be32(p + 8) != w->id.salt1 || get_be32(p + 12) != w->id.salt2) refresh_header(w);
    const std::uint64_t frame = kFrameHeaderSize + w->page_size;
    if (w->known && (static_cast<std::uint64_t>(off) - kHeaderSize) % frame == 0 && get_be32(p + 4) != 0) {
      w->commit_end = std::max<std::uint64_t>(w->commit_end, off + frame);
      w->committed = true;
    }
  }
  return real(w)->pMethods->xWrite(real(w), buf, amt, off);
}

int wal_truncate(sqlite3_file* f, sqlite3_int64 size) {
  WalFile* w = wal(f);
  int rc = real(w)->pMethods->xTruncate(real(w), size);
  if (rc == SQLITE_OK && size == 0) {
    w->claimed->end();
    w->known = false;
    w->committed = false;
  }
  return rc;
}

int wal_sync(sqlite3_file* f, int flags) {
  WalFile* w = wal(f);
  int rc = real(w)->pMethods->xSync(real(w), flags);
  if (rc == SQLITE_OK && w->committed && w->known) {
    const std::uint64_t frame = kFrameHeaderSize + w->page_size;
    w->claimed->count(
        {Record::Live, w->id, w->page_size, static_cast<std::uint32_t>((w->commit_end - kHeaderSize) / frame)});
  }
  if (rc == SQLITE_OK) w->committed = false;
  return rc;
}

int wal_file_size(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int wal_lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int wal_unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int wal_check_reserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int wal_file_control(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int wal_sector_size(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int wal_device(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

// A log is never mapped or used for shared memory, so the first version of the methods is all it needs.
const sqlite3_io_methods kWalMethods = {1,
                                        wal_close,
                                        wal_read,
                                        wal_write,
                                        wal_truncate,
                                        wal_sync,
                                        wal_file_size,
                                        wal_lock,
                                        wal_unlock,
                                        wal_check_reserved,
                                        wal_file_control,
                                        wal_sector_size,
                                        wal_device,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};

int vfs_open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out_flags) {
  std::shared_ptr<Claimed> claimed = (flags & SQLITE_OPEN_WAL) && name ? claimed_log(name) : nullptr;
  // Every other file is SQLite's own object, unchanged, in the (larger) space SQLite gave us.
  if (!claimed) return g_real->xOpen(g_real, name, f, flags, out_flags);
  WalFile* w = wal(f);
  std::memset(static_cast<void*>(w), 0, kRealOffset);
  w->claimed = claimed.get();
  int rc = g_real->xOpen(g_real, name, real(w), flags, out_flags);
  if (rc != SQLITE_OK) {
    if (real(w)->pMethods) real(w)->pMethods->xClose(real(w));
    w->base.pMethods = nullptr;
    return rc;
  }
  w->base.pMethods = &kWalMethods;
  return SQLITE_OK;
}

int vfs_delete(sqlite3_vfs*, const char* name, int sync_dir) {
  int rc = g_real->xDelete(g_real, name, sync_dir);
  if (rc == SQLITE_OK)
    if (auto claimed = claimed_log(name)) claimed->end();
  return rc;
}

int vfs_access(sqlite3_vfs*, const char* name, int flags, int* out) {
  return g_real->xAccess(g_real, name, flags, out);
}
int vfs_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_real->xFullPathname(g_real, name, n, out);
}
void* vfs_dl_open(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void vfs_dl_error(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*vfs_dl_sym(sqlite3_vfs*, void* h, const char* sym))(void) { return g_real->xDlSym(g_real, h, sym); }
void vfs_dl_close(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int vfs_randomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int vfs_sleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int vfs_current_time(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int vfs_last_error(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError(g_real, n, out); }
int vfs_current_time64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }
int vfs_set_syscall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr p) {
  return g_real->xSetSystemCall(g_real, name, p);
}
sqlite3_syscall_ptr vfs_get_syscall(sqlite3_vfs*, const char* name) { return g_real->xGetSystemCall(g_real, name); }
const char* vfs_next_syscall(sqlite3_vfs*, const char* name) { return g_real->xNextSystemCall(g_real, name); }

std::string full_pathname(const std::string& path) {
  std::vector<char> out(static_cast<std::size_t>(g_real->mxPathname) + 1);
  if (g_real->xFullPathname(g_real, literal_path(path).c_str(), g_real->mxPathname, out.data()) != SQLITE_OK)
    return path;
  return out.data();
}

// ---- reading a log as SQLite's recovery does ----

struct LogFacts {
  bool replays = false;  // a valid header and at least one commit
  Identity id;
  std::uint32_t page_size = 0;
  std::uint32_t committed = 0;                    // frames up to and with the last commit
  std::uint32_t db_pages = 0;                     // the database's size in pages after that commit
  std::map<std::uint32_t, std::uint64_t> latest;  // page -> offset of its last committed image
};

void checksum(bool big_endian, const unsigned char* p, std::size_t n, std::uint32_t& s1, std::uint32_t& s2) {
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    s1 += (big_endian ? get_be32(p + i) : get_le32(p + i)) + s2;
    s2 += (big_endian ? get_be32(p + i + 4) : get_le32(p + i + 4)) + s1;
  }
}

LogFacts read_log(const std::string& wal_path) {
  LogFacts facts;
  ReadFile log_file(wal_path);
  const int fd = log_file.fd;
  if (fd < 0) return facts;
  unsigned char h[kHeaderSize];
  if (::pread(fd, h, kHeaderSize, 0) != static_cast<ssize_t>(kHeaderSize)) return facts;
  const std::uint32_t magic = get_be32(h), page_size = get_be32(h + 8);
  if ((magic & ~1u) != 0x377f0682u || get_be32(h + 4) != 3007000u || page_size < 512 || page_size > 65536 ||
      (page_size & (page_size - 1)) != 0)
    return facts;
  const bool big_endian = magic & 1u;
  std::uint32_t s1 = 0, s2 = 0;
  checksum(big_endian, h, 24, s1, s2);
  if (s1 != get_be32(h + 24) || s2 != get_be32(h + 28)) return facts;
  facts.id = identity_of_header(h);
  facts.page_size = page_size;

  std::vector<unsigned char> frame(kFrameHeaderSize + page_size);
  std::map<std::uint32_t, std::uint64_t> pending;  // images of the transaction not yet committed
  for (std::uint32_t n = 1;; ++n) {
    const std::uint64_t off = kHeaderSize + std::uint64_t(n - 1) * frame.size();
    if (::pread(fd, frame.data(), frame.size(), static_cast<off_t>(off)) != static_cast<ssize_t>(frame.size())) break;
    const std::uint32_t page = get_be32(frame.data());
    if (page == 0 || std::memcmp(frame.data() + 8, h + 16, 8) != 0) break;
    checksum(big_endian, frame.data(), 8, s1, s2);
    checksum(big_endian, frame.data() + kFrameHeaderSize, page_size, s1, s2);
    if (s1 != get_be32(frame.data() + 16) || s2 != get_be32(frame.data() + 20)) break;
    pending[page] = off;
    if (const std::uint32_t size = get_be32(frame.data() + 4); size != 0) {
      for (const auto& [pg, at] : pending) facts.latest[pg] = at;
      pending.clear();
      facts.committed = n;
      facts.db_pages = size;
    }
  }
  facts.replays = facts.committed > 0;
  return facts;
}

// Whether replaying the log would leave the file as it is: every page it holds already in the file, and
// the file of the size the log's last commit gives it. Read through SQLite's own layer, which keeps a
// descriptor open while this process holds locks on the file.
bool replay_changes_nothing(const std::string& db_path, const std::string& wal_path, const LogFacts& facts) {
  std::vector<char> space(static_cast<std::size_t>(g_real->szOsFile));
  auto* file = reinterpret_cast<sqlite3_file*>(space.data());
  // Double-NUL ended, as SQLite hands database names to its file system.
  const std::string name = full_pathname(db_path) + std::string(1, '\0');
  int out = 0;
  if (g_real->xOpen(g_real, name.c_str(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &out) != SQLITE_OK) {
    if (file->pMethods) file->pMethods->xClose(file);
    return false;
  }
  struct CloseFile {
    sqlite3_file* f;
    ~CloseFile() { f->pMethods->xClose(f); }
  } close_db{file};
  sqlite3_int64 size = 0;
  if (file->pMethods->xFileSize(file, &size) != SQLITE_OK ||
      size != static_cast<sqlite3_int64>(facts.db_pages) * facts.page_size)
    return false;
  ReadFile log_file(wal_path);
  const int fd = log_file.fd;
  if (fd < 0) return false;
  std::vector<unsigned char> logged(facts.page_size), stored(facts.page_size);
  for (const auto& [page, off] : facts.latest) {
    if (page > facts.db_pages) continue;  // cut off by the commit's size
    if (::pread(fd, logged.data(), logged.size(), static_cast<off_t>(off + kFrameHeaderSize)) !=
        static_cast<ssize_t>(logged.size()))
      return false;
    if (file->pMethods->xRead(file, stored.data(), static_cast<int>(stored.size()),
                              static_cast<sqlite3_int64>(page - 1) * facts.page_size) != SQLITE_OK ||
        logged != stored)
      return false;
  }
  return true;
}

enum class Verdict { Own, Foreign };

Verdict judge(const std::string& db_path, const std::string& wal_path, const std::string& record_path) {
  Record record;
  const RecordRead read = read_record_file(record_path, record);
  const LogFacts facts = read_log(wal_path);
  if (!facts.replays) return Verdict::Own;  // SQLite replays nothing of it
  if (read != RecordRead::Read) {
    // A file that an earlier version of the program kept, or a record made unreadable: a log that may be
    // a crash's own is replayed as it always was.
    log::warn(kTarget, "write-ahead log replayed without a record of its own",
              {{"wal", wal_path}, {"record", read == RecordRead::Absent ? "absent" : "unreadable"}});
    return Verdict::Own;
  }
  if (record.state == Record::Live && record.id == facts.id && facts.committed >= record.frames) return Verdict::Own;
  return replay_changes_nothing(db_path, wal_path, facts) ? Verdict::Own : Verdict::Foreign;
}

void install_wal_guard() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 3;
    g_vfs.szOsFile = static_cast<int>(kRealOffset) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "varno-wal-guard";
    g_vfs.xOpen = vfs_open;
    g_vfs.xDelete = vfs_delete;
    g_vfs.xAccess = vfs_access;
    g_vfs.xFullPathname = vfs_full_pathname;
    g_vfs.xDlOpen = vfs_dl_open;
    g_vfs.xDlError = vfs_dl_error;
    g_vfs.xDlSym = vfs_dl_sym;
    g_vfs.xDlClose = vfs_dl_close;
    g_vfs.xRandomness = vfs_randomness;
    g_vfs.xSleep = vfs_sleep;
    g_vfs.xCurrentTime = vfs_current_time;
    g_vfs.xGetLastError = vfs_last_error;
    g_vfs.xCurrentTimeInt64 = vfs_current_time64;
    g_vfs.xSetSystemCall = vfs_set_syscall;
    g_vfs.xGetSystemCall = vfs_get_syscall;
    g_vfs.xNextSystemCall = vfs_next_syscall;
    sqlite3_vfs_register(&g_vfs, /*makeDflt=*/1);
  });
}

}  // namespace

std::string wal_record_path(const std::string& db_path) { return db_path + "-wal-id"; }

void claim_write_ahead_log(const std::string& db_path) {
  install_wal_guard();
  const std::string wal_path = db_path + "-wal", record_path = wal_record_path(db_path);
  struct stat st {};
  if (::stat(wal_path.c_str(), &st) == 0) {
    // Another process of the program may be writing the log meanwhile: a verdict counts only when the
    // record stayed the same while the log was read.
    Verdict verdict = Verdict::Own;
    for (int attempt = 0; attempt < 3; ++attempt) {
      Record before, after;
      const RecordRead read_before = read_record_file(record_path, before);
      verdict = judge(db_path, wal_path, record_path);
      const RecordRead read_after = read_record_file(record_path, after);
      const bool stable = read_before == read_after &&
                          (read_before != RecordRead::Read ||
                           (before.state == after.state && before.id == after.id && before.frames == after.frames));
      if (verdict == Verdict::Own || stable) break;
      ::usleep(20000);
    }
    if (verdict == Verdict::Foreign) {
      log::error(kTarget, "write-ahead log is not the database's own", {{"wal", wal_path}, {"db_path", db_path}});
      throw AppError::internal(
          fmt::format("Журнал {} не принадлежит базе {}: он записан для другой базы или это её старый журнал. Varno не "
                      "применяет его, чтобы не испортить данные; база и журнал оставлены как есть. Если журнал положен "
                      "сюда по ошибке, закройте Varno и уберите его из папки данных.",
                      wal_path, db_path));
    }
  }
  std::lock_guard lk(g_claims_mu);
  const std::string name = full_pathname(db_path) + "-wal";
  if (!g_claims.contains(name)) g_claims.emplace(name, std::make_shared<Claimed>(record_path));
}

}  // namespace varno::db
