// The claim: before the database file is opened, the log beside it is compared with its record, and the
// verdict says whether SQLite may replay it.
#include "db/wal_guard.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "db/read_file.h"
#include "db/wal_layer.h"
#include "db/wal_reader.h"
#include "db/wal_record.h"

namespace varno::db {

namespace {

using namespace wal;

constexpr const char* kTarget = "varno_lib::db";

// Whether replaying the log would leave the file as it is: every page it holds already in the file, and
// the file of the size the log's last commit gives it. Read through SQLite's own layer, which keeps a
// descriptor open while this process holds locks on the file.
bool replay_changes_nothing(const std::string& db_path, const std::string& wal_path, const LogFacts& facts) {
  sqlite3_vfs* real = underlying_vfs();
  std::vector<char> space(static_cast<std::size_t>(real->szOsFile));
  auto* file = reinterpret_cast<sqlite3_file*>(space.data());
  // Double-NUL ended, as SQLite hands database names to its file system.
  const std::string name = full_pathname(db_path) + std::string(1, '\0');
  int out = 0;
  if (real->xOpen(real, name.c_str(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &out) != SQLITE_OK) {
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

}  // namespace

std::string wal_record_path(const std::string& db_path) { return db_path + "-wal-id"; }

void claim_write_ahead_log(const std::string& db_path) {
  install_layer();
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
  claim_log(full_pathname(db_path) + "-wal", std::make_shared<RecordWriter>(record_path));
}

}  // namespace varno::db
