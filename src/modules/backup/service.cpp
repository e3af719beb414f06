// The daily backup rule, automatic backup names, dialog answers as paths, and the scheduling of a restore.
#include "modules/backup/service.h"

#include <fmt/format.h>

#include <filesystem>

#include "core/app_error.h"
#include "core/log.h"
#include "core/text.h"
#include "core/time.h"
#include "db/data_folder.h"
#include "modules/backup/data_files.h"
#include "modules/backup/snapshot.h"
#include "modules/backup/space.h"
#include "modules/backup/validate.h"

namespace varno::backup {

namespace fs = std::filesystem;

std::string backup_file_name(const std::string& db_path, const std::string& date) {
  return db::data_folder::daily_backup(db_path, date);
}

std::string dialog_file_path(const std::string& answer) {
  // The dialogs answer local file names; a text that names a scheme is no path of this machine.
  auto colon = answer.find(':');
  bool has_scheme = colon != std::string::npos && colon > 1 && answer.find('/') > colon &&
                    std::isalpha(static_cast<unsigned char>(answer[0]));
  if (has_scheme) throw AppError::validation("Невозможно использовать выбранный путь: URL is not a valid path");
  return answer;
}

std::optional<LastBackupInfo> check_and_auto_backup(db::Pool& pool, const std::string& db_path) {
  log::debug(kServiceTarget, "[backup] check_and_auto_backup start", {{"db_path", db_path}});
  std::string today = timeutil::local_date_text();
  LastBackupInfo last = get_last_backup_info(db_path);
  if (last.last_backup_date) {
    if (!timeutil::is_valid_date(*last.last_backup_date)) {
      log::warn(kServiceTarget, "[backup] invalid backup metadata date",
                {{"last_date", *last.last_backup_date}, {"error", "input contains invalid characters"}});
    } else {
      std::error_code ec;
      if (*last.last_backup_date == today && last.last_backup_path && fs::exists(*last.last_backup_path, ec)) {
        log::debug(kServiceTarget, "[backup] auto backup already current", {{"last_date", *last.last_backup_date}});
        return std::nullopt;
      }
      log::info(kServiceTarget, "[backup] auto backup stale",
                {{"last_date", *last.last_backup_date}, {"today", today}});
    }
  }
  // Nothing is deleted to make room: the owner decides which of his copies go, told by the backup tab.
  if (auto shortage = backup_space_shortage(db_path))
    throw AppError::internal(fmt::format(
        "Ежедневная резервная копия не создана: на диске свободно {} байт, а нужно не меньше {} байт. Прежние "
        "копии лежат в папке {}",
        shortage->free_bytes, shortage->needed_bytes, shortage->folder));
  std::string target = backup_file_name(db_path, today);
  auto bytes = create_backup(pool, db_path, target);
  log::info(kServiceTarget, "[backup] auto backup file written", {{"bytes", bytes}, {"dest", target}});
  save_last_backup_info(db_path, today, target);
  return LastBackupInfo{today, target};
}

void restore_backup(const std::string& db_path, const std::string& source) {
  std::string pending = db::data_folder::pending_restore(db_path);
  log::warn(kServiceTarget, "[backup] restore_backup scheduling restore",
            {{"source", source}, {"restore_path", pending}});
  std::error_code ec;
  if (!fs::exists(source, ec)) {
    log::warn(kServiceTarget, "[backup] restore source missing", {{"source", source}});
    throw AppError::not_found("backup file " + quoted_path(source)).naming();
  }
  check_readable_file(source);
  create_parent_folder(pending, "Failed to create restore directory");
  try {
    TemporarySnapshot tmp(pending);
    {
      auto candidate = open_database_file(source);
      db::PoolCloser closer{*candidate};
      check_database_file(*candidate);
      vacuum_into(*candidate, tmp.path());
    }
    // The copy is the checked file's VACUUM INTO: what remains to prove is that its pages are sound.
    validate_database_file(tmp.path(), Check::VacuumedCopy);
    fs::rename(tmp.path(), pending, ec);
    if (ec) throw io_error_at("Install pending restore", pending, ec);
    tmp.installed();
  } catch (const AppError& e) {
    log::error(kServiceTarget, "[FIX:backup] restore validation failed, live database untouched",
               {{"error", e.display()}});
    throw;
  }
  log::warn(kServiceTarget, "[FIX:backup] validated restore scheduled for next start", {{"restore_path", pending}});
}

}  // namespace varno::backup
