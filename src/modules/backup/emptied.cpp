// The emptied-database check at start and the newest backup it names.
#include "modules/backup/emptied.h"

#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"
#include "db/data_folder.h"
#include "modules/backup/last_backup.h"
#include "modules/backup/snapshot.h"

namespace varno::backup {

namespace fs = std::filesystem;

// Starts from the last-backup record and lets the folder scan replace it, so a record pointing
// outside this folder still counts; nullopt means neither source gave a backup.
std::optional<KnownBackup> newest_known_backup(const std::string& db_path) {
  std::optional<KnownBackup> newest;
  // The record is rewritten by every backup, so on the same date it is the later one.
  LastBackupInfo last = get_last_backup_info(db_path);
  if (last.last_backup_path) newest = KnownBackup{last.last_backup_date.value_or(""), *last.last_backup_path};
  std::error_code ec;
  // An error ends the scan quietly, and whatever was found up to then is still answered.
  for (fs::directory_iterator it(database_folder(db_path), ec), end; !ec && it != end; it.increment(ec)) {
    auto date = db::data_folder::daily_backup_date(it->path().filename().string());
    // Strictly greater, so a tie keeps the record; a record dated "" loses to the first dated
    // file.
    if (date && (!newest || *date > newest->date)) newest = KnownBackup{*date, it->path().string()};
  }
  return newest;
}

void refuse_emptied_database(const std::string& db_path) {
  struct stat st {};
  // Any failed stat passes too, not just a missing file; one byte of content is enough to skip the
  // check.
  if (::stat(db_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return;
  auto backup = newest_known_backup(db_path);
  if (!backup) return;
  log::error(kServiceTarget, "[FIX:backup] database file is empty while backups lie beside it",
             {{"db_path", quoted_path(db_path)}, {"backup", quoted_path(backup->path)}});
  // Without a date the path stands alone, avoiding empty brackets in the message.
  const std::string dated = backup->date.empty() ? backup->path : fmt::format("{} ({})", backup->path, backup->date);
  // {0} is the full database path, used three times; {2} is its bare file name.
  throw AppError::internal(
      fmt::format("Файл базы {0} пуст, но рядом есть резервные копии: это не первый запуск, и Varno ничего не меняет. "
                  "Последняя копия: {1}. Чтобы восстановить её, закройте Varno, удалите пустой файл {0} (и {0}-wal, "
                  "{0}-shm, если они есть) и скопируйте на его место эту копию под именем {2}.",
                  db_path, dated, fs::path(db_path).filename().string()));
}

}  // namespace varno::backup
