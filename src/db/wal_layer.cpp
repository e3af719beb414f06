// The layer over SQLite's own file system: an open log of a claimed database carries the layer's part
// before SQLite's own file object, and reports the moments its identity changes to the record's writer.
#include "db/wal_layer.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/app_error.h"
#include "db/sqlite.h"
#include "db/wal_reader.h"
#include "db/wal_record.h"

namespace varno::db::wal {

namespace {

// Claimed databases by the name SQLite opens their log under (the database's full path and "-wal").
std::mutex g_claims_mu;
std::map<std::string, std::shared_ptr<RecordWriter>, std::less<>> g_claims;

std::shared_ptr<RecordWriter> claimed_log(std::string_view wal_name) {
  std::lock_guard lk(g_claims_mu);
  auto it = g_claims.find(wal_name);
  return it == g_claims.end() ? nullptr : it->second;
}

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

// An open log of a claimed database: the layer's part, then (at kRealOffset) SQLite's own file object.
struct WalFile {
  sqlite3_file base;
  RecordWriter* claimed;  // claims live until the process ends
  bool known;             // the header below was read from the log or written through this handle
  Identity id;
  std::uint32_t page_size;
  std::uint64_t commit_end;  // end of the last commit frame written under that header
  bool committed;            // a commit frame was written since the last sync
};
// SQLite's own object follows at the next 16-byte boundary, the widest alignment it may need.
constexpr std::size_t kRealAlign = 16;
constexpr std::size_t kRealOffset = (sizeof(WalFile) + kRealAlign - 1) / kRealAlign * kRealAlign;

WalFile* wal(sqlite3_file* f) { return reinterpret_cast<WalFile*>(f); }
sqlite3_file* real(WalFile* w) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(w) + kRealOffset); }
sqlite3_file* real(sqlite3_file* f) { return real(wal(f)); }

bool refresh_header(WalFile* w) {
  unsigned char h[kHeaderSize];
  if (real(w)->pMethods->xRead(real(w), h, kHeaderSize, 0) != SQLITE_OK) return false;
  w->id = identity_of_header(h);
  w->page_size = get_be32(h + kPageSizeAt);
  w->commit_end = 0;
  w->known = w->page_size >= kMinPageSize;
  return w->known;
}

// What a write that the record's failure stopped answers SQLite: a full disk as SQLite's own file system
// answers one (so the refusal says the disk is full), any other failure as a failed write.
int record_failure(const std::error_code& why) { return is_no_space(why) ? SQLITE_FULL : SQLITE_IOERR_WRITE; }

int wal_close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int wal_read(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
  return real(f)->pMethods->xRead(real(f), buf, amt, off);
}

int wal_write(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
  WalFile* w = wal(f);
  const auto* p = static_cast<const unsigned char*>(buf);
  if (off == 0 && amt >= static_cast<int>(kHeaderSize)) {
    Record r{Record::Live, identity_of_header(p), get_be32(p + kPageSizeAt), 0};
    std::error_code why;
    if (!w->claimed->name(r, &why)) return record_failure(why);
    w->id = r.id;
    w->page_size = r.page_size;
    w->commit_end = 0;
    w->known = true;
  } else if (amt == static_cast<int>(kFrameHeaderSize) && off >= static_cast<sqlite3_int64>(kHeaderSize)) {
    // A frame's header: its salts say which log it belongs to (another process may have begun a new one).
    if (!w->known || get_be32(p + kFrameSaltsAt) != w->id.salt1 || get_be32(p + kFrameSaltsAt + 4) != w->id.salt2)
      refresh_header(w);
    const std::uint64_t frame = kFrameHeaderSize + w->page_size;
    if (w->known && (static_cast<std::uint64_t>(off) - kHeaderSize) % frame == 0 &&
        get_be32(p + kFrameCommitSizeAt) != 0) {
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
    const Record counted{Record::Live, w->id, w->page_size,
                         static_cast<std::uint32_t>((w->commit_end - kHeaderSize) / frame)};
    w->claimed->count(counted);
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
  std::shared_ptr<RecordWriter> claimed = (flags & SQLITE_OPEN_WAL) && name ? claimed_log(name) : nullptr;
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

}  // namespace

void install_layer() {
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

sqlite3_vfs* underlying_vfs() { return g_real; }

std::string full_pathname(const std::string& path) {
  install_layer();
  std::vector<char> out(static_cast<std::size_t>(g_real->mxPathname) + 1);
  // SQLITE_OK_SYMLINK (an extended form of SQLITE_OK) says a link on the way was resolved.
  if ((g_real->xFullPathname(g_real, literal_path(path).c_str(), g_real->mxPathname, out.data()) & 0xff) != SQLITE_OK)
    return path;
  return out.data();
}

void claim_log(const std::string& wal_name, std::shared_ptr<RecordWriter> writer) {
  std::lock_guard lk(g_claims_mu);
  g_claims.try_emplace(wal_name, std::move(writer));
}

}  // namespace varno::db::wal
