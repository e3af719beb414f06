// The claim: before the database file is opened, the log beside it is compared with its record, and the
// verdict says whether SQLite may replay it.
#include "db/wal_guard.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/durable_file.h"
#include "core/log.h"
#include "core/page_notices.h"
#include "core/startup_progress.h"
#include "core/time.h"
#include "db/data_folder.h"
#include "db/read_file.h"
#include "db/wal_layer.h"
#include "db/wal_reader.h"
#include "db/wal_record.h"
#include "db/wal_trial.h"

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

// Whether another process has the database open through SQLite at this moment: every connection holds a
// read lock on one byte of the "-shm" for as long as it has the log's index mapped, and one in exclusive
// locking mode holds its lock on the database file itself. The descriptors stay open for the life of the
// process: closing one would drop the locks this process's own connections may hold on the same file.
constexpr off_t kShmDeadManSwitch = 128;  // after the index's 8 lock bytes, at their base of 120
constexpr off_t kDbLockBytes = 0x40000000, kDbLockSpan = 512;

bool locked_by_another(const std::string& path, off_t start, off_t len) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  static std::mutex kept_mu;
  static std::vector<int> kept;
  {
    std::lock_guard lk(kept_mu);
    kept.push_back(fd);
  }
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = len;
  return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool held_by_another_process(const std::string& db_path) {
  return locked_by_another(db_path + "-shm", kShmDeadManSwitch, 1) ||
         locked_by_another(db_path, kDbLockBytes, kDbLockSpan);
}

// What the log is to the file, from the record and the log alone.
enum class Standing {
  Own,     // the log the record names, with every commit it counted (or nothing to replay)
  Older,   // a log before the record's, or the record's own cut back further than a power cut can
  Unsure,  // no record, a log newer than the record's, or one of which a power cut took the last commit
};

Standing standing(RecordRead read, const Record& record, const LogFacts& facts) {
  if (!facts.replays) return Standing::Own;  // SQLite replays nothing of it
  if (read != RecordRead::Read) return Standing::Unsure;
  if (record.id == facts.id) {
    if (record.state == Record::Live && facts.committed >= record.frames) return Standing::Own;
    if (record.state == Record::Live && facts.committed >= record.previous) return Standing::Unsure;
    return Standing::Older;  // fewer commits than synced, or a log that ended put back
  }
  if (restarts_between(facts.id, record.id)) return Standing::Older;
  return Standing::Unsure;
}

enum class Verdict {
  Own,
  Sound,
  Older,      // before the record's log
  Foreign,    // another file's: no database beside it, or a replay that brings another installation's rows
  SalesLost,  // its replay would lose sales of the file
  Damaged,    // its replay damages the file
  Unchecked,  // the copy could not be made or read
  Left,       // not checked: a pending restore checks it in its archive of the file
  Gone,       // no longer beside the file when the check began: another start set it aside
};

struct Judgement {
  Verdict verdict = Verdict::Own;
  LogFacts facts;
  std::string detail;
};

// The record and the log read while the record stayed the same: another process of the program may
// write both meanwhile. A few tries, a commit's time apart, then the last reading stands. Without
// `may_try`, a log that needs the check in a copy is Left unchecked.
constexpr int kReadAttempts = 3;
constexpr useconds_t kReadRetryPause = 20000;  // µs

Judgement judge(const std::string& db_path, const std::string& wal_path, const std::string& record_path, bool may_try) {
  Judgement j;
  Standing st = Standing::Own;
  RecordRead read = RecordRead::Absent;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    Record record, after;
    read = read_record_file(record_path, record);
    j.facts = read_log(wal_path);
    st = standing(read, record, j.facts);
    const RecordRead read_after = read_record_file(record_path, after);
    const bool stable =
        read == read_after && (read != RecordRead::Read ||
                               (record.state == after.state && record.id == after.id && record.frames == after.frames));
    if (st == Standing::Own || stable) break;
    ::usleep(kReadRetryPause);
  }
  if (st == Standing::Own || replay_changes_nothing(db_path, wal_path, j.facts)) return j;
  if (st == Standing::Older) {
    j.verdict = Verdict::Older;
    return j;
  }
  struct stat file {};
  if (::stat(db_path.c_str(), &file) != 0 || file.st_size == 0) {
    // Nothing of the file's own to hold the log against: SQLite would make a database of the log alone.
    j.verdict = Verdict::Foreign;
    j.detail = "no database file beside it";
    return j;
  }
  if (!may_try) {
    j.verdict = Verdict::Left;
    return j;
  }
  log::warn(kTarget, "write-ahead log checked in a copy before it is replayed",
            {{"wal", wal_path},
             {"record", read == RecordRead::Read     ? "older"
                        : read == RecordRead::Absent ? "absent"
                                                     : "unreadable"}});
  struct stat log {};
  const auto bytes = static_cast<std::uint64_t>(file.st_size) +
                     (::stat(wal_path.c_str(), &log) == 0 ? static_cast<std::uint64_t>(log.st_size) : 0);
  const startup_progress::Doing shown({notice::kStartupLogCheck, bytes, bytes / kTrialBytesPerSecond});
  const Trial trial = try_in_copy(db_path, wal_path);
  j.detail = trial.detail;
  switch (trial.outcome) {
    case Trial::Sound: j.verdict = Verdict::Sound; break;
    case Trial::Unchecked: j.verdict = Verdict::Unchecked; break;
    case Trial::Gone: j.verdict = Verdict::Gone; break;
    case Trial::Unsound:
      j.verdict = trial.finding == Trial::Stranger    ? Verdict::Foreign
                  : trial.finding == Trial::SalesLost ? Verdict::SalesLost
                                                      : Verdict::Damaged;
      break;
  }
  return j;
}

// Moves `path` to `path` + ".refused-" + the local date (and a number from 2 on when that name is taken),
// never over another file. Answers the new name, or nothing and the error (the file then keeps its name).
constexpr int kAsideNames = 1000;  // names tried for one day's set-aside files

std::string set_aside(const std::string& path, std::error_code& ec) {
  const std::string date = timeutil::local_date_text();
  for (int n = 1; n < kAsideNames; ++n) {
    const std::string to = data_folder::refused(path, date, n);
    if (::link(path.c_str(), to.c_str()) == 0) {
      if (::unlink(path.c_str()) == 0) return to;
      // Still in place: not set aside, and no second name of it left behind.
      ec = last_errno();
      ::unlink(to.c_str());
      return {};
    }
    if (errno != EEXIST) break;
  }
  ec = last_errno();
  return {};
}

const char* verdict_name(Verdict v) {
  switch (v) {
    case Verdict::Older: return "older";
    case Verdict::Foreign: return "foreign";
    case Verdict::SalesLost: return "loses sales";
    case Verdict::Damaged: return "damages the file";
    default: return "unchecked";
  }
}

[[noreturn]] void refuse(const std::string& db_path, const std::string& wal_path, const Judgement& j) {
  const log::Fields fields{
      {"wal", wal_path}, {"db_path", db_path}, {"found", verdict_name(j.verdict)}, {"detail", j.detail}};
  if (j.verdict == Verdict::Unchecked) {
    log::error(kTarget, "write-ahead log could not be checked", fields);
    throw AppError::internal(fmt::format(
        "Журнал {} базы {} не удалось проверить ({}), поэтому Varno его не применил. База и журнал оставлены как "
        "есть; при следующем запуске Varno проверит журнал снова.",
        wal_path, db_path, j.detail));
  }
  log::error(kTarget, "write-ahead log is not the database's own", fields);
  std::string found;
  switch (j.verdict) {
    case Verdict::Older:
      found = fmt::format(
          "Журнал {} старше самой базы {}: это её прежний журнал, и его применение стёрло бы более поздние записи.",
          wal_path, db_path);
      break;
    case Verdict::SalesLost:
      found = fmt::format(
          "Журнал {} не подходит к базе {}: с ним из базы пропали бы продажи, которые в ней есть (так бывает с её "
          "прежним журналом).",
          wal_path, db_path);
      break;
    case Verdict::Damaged:
      found = fmt::format(
          "Журнал {} не удалось проверить, или он не подходит к базе {}: копия базы с этим журналом оказалась "
          "повреждена.",
          wal_path, db_path);
      break;
    default:
      found =
          fmt::format("Журнал {} записан не для базы {}: он от другого файла, и его применение испортило бы данные.",
                      wal_path, db_path);
  }
  // Set aside by the program, so that the next start opens the file without it and nothing is lost.
  std::error_code ec;
  const std::string wal_aside = set_aside(wal_path, ec);
  if (wal_aside.empty() && ec == std::errc::no_such_file_or_directory)
    // Another start of the program, beside this one, found the same and set it aside first.
    throw AppError::internal(
        fmt::format("{} Varno не применил его: другой запуск Varno уже отложил его рядом с базой. База не изменена "
                    "и при следующем запуске откроется без этого журнала.",
                    found));
  if (wal_aside.empty())
    throw AppError::internal(
        fmt::format("{} Varno не применил его, но отложить его не удалось ({}); база и журнал "
                    "оставлены как есть.",
                    found, ec.message()));
  std::string aside = wal_aside;
  const std::string shm_path = db_path + "-shm";
  struct stat shm {};
  // Unless another start, which found the log gone and went on without it, already has its own open.
  if (::lstat(shm_path.c_str(), &shm) == 0 && !locked_by_another(shm_path, kShmDeadManSwitch, 1)) {
    std::error_code shm_ec;
    const std::string shm_aside = set_aside(shm_path, shm_ec);
    if (!shm_aside.empty()) aside += " и " + shm_aside;
  }
  // The set-aside names are put on storage; a folder that cannot be synced still has them now.
  (void)sync_folder(folder_of(db_path));
  throw AppError::internal(
      fmt::format("{} Varno не применил его и отложил рядом с базой: {}. База не изменена и при "
                  "следующем запуске откроется без этого журнала.",
                  found, aside));
}

// What is wrong with the file at `path` for SQLite to keep a database's log or shared memory in it, or
// nothing: it must be absent, or a file of its own there (no link, no folder) that the program may read
// and write. SQLite answers any of these with "unable to open database file", naming neither the file nor
// why. Asked without opening it: closing a descriptor of the file would drop this process's locks on it.
std::string what_is_wrong(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? std::string() : fmt::format("недоступен ({})", std::strerror(errno));
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(path, ec).string();
    struct stat to {};
    if (::stat(path.c_str(), &to) != 0) return fmt::format("— ссылка на {}, которого нет", target);
    return fmt::format("— ссылка на другой файл, {}", target);
  }
  if (S_ISDIR(st.st_mode)) return "— папка, а не файл";
  if (!S_ISREG(st.st_mode)) return "— не обычный файл";
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
    return fmt::format("нельзя открыть для записи ({})", std::strerror(errno));
  return {};
}

// Stops the start, before SQLite meets them, when the log or the shared memory beside the file is not
// a file the program can use. Nothing is changed.
void check_log_files(const std::string& db_path, const std::string& wal_path) {
  const std::pair<std::string, const char*> files[] = {{wal_path, "Журнал"},
                                                       {db_path + "-shm", "Файл общей памяти журнала"}};
  for (const auto& [path, kind] : files) {
    const std::string wrong = what_is_wrong(path);
    if (wrong.empty()) continue;
    log::error(kTarget, "a file beside the database cannot be used", {{"path", path}, {"problem", wrong}});
    throw AppError::internal(
        fmt::format("{} {} {}, поэтому Varno не может открыть базу {}. Все файлы оставлены как есть; исправьте это "
                    "и запустите Varno снова.",
                    kind, path, wrong, db_path));
  }
}

}  // namespace

std::string wal_record_path(const std::string& db_path) { return data_folder::wal_record(full_pathname(db_path)); }

bool claim_write_ahead_log(const std::string& db_path, bool restore_next) {
  install_layer();
  // The files as SQLite opens them: a link to the database, or to its folder, leads to the file itself,
  // and its log and record lie beside that.
  const std::string db = full_pathname(db_path), wal_path = db + "-wal", record_path = data_folder::wal_record(db);
  remove_trial_leftovers(db);
  auto writer = std::make_shared<RecordWriter>(record_path);
  if (auto ec = writer->check_writable())
    throw AppError::internal(fmt::format(
        "Файл {} нельзя записать ({}). В нём Varno отмечает, какой журнал принадлежит базе, и без него не может "
        "сохранять продажи. Проверьте права на этот файл и запустите Varno снова.",
        record_path, ec.message()));
  check_log_files(db, wal_path);
  struct stat st {};
  if (::lstat(wal_path.c_str(), &st) == 0) {
    if (held_by_another_process(db)) {
      // That process's log of this very file: SQLite shares it through the -shm.
      log::info(kTarget, "write-ahead log held open by another process", {{"wal", wal_path}});
    } else {
      const Judgement j = judge(db, wal_path, record_path, !restore_next);
      if (j.verdict == Verdict::Left) {
        log::info(kTarget, "write-ahead log left for the pending restore's archive", {{"wal", wal_path}});
        return true;
      }
      if (j.verdict == Verdict::Gone) {
        // As though it had never been there: the file opens as it is, without it.
        log::info(kTarget, "write-ahead log gone before it was checked", {{"wal", wal_path}});
      } else if (j.verdict == Verdict::Sound) {
        const Record named{Record::Live, j.facts.id, j.facts.page_size, j.facts.committed, j.facts.committed};
        std::error_code why;
        if (!writer->name(named, &why)) {
          if (is_no_space(why)) throw io_error_at("Write the write-ahead log's record", record_path, why);
          throw AppError::internal(
              fmt::format("Файл {} нельзя записать. Проверьте права на этот файл и свободное "
                          "место на диске и запустите Varno снова.",
                          record_path));
        }
        log::warn(kTarget, "write-ahead log found sound in a copy and replayed", {{"wal", wal_path}});
      } else if (j.verdict != Verdict::Own) {
        refuse(db, wal_path, j);
      }
    }
  }
  claim_log(wal_path, std::move(writer));
  return false;
}

}  // namespace varno::db
