// The daily backup rule, automatic backup names, dialog answers as paths, and the scheduling of a restore.
#include "modules/backup/service.h"

#include <fmt/format.h>

#include <filesystem>

#include "core/app_error.h"
#include "core/durable_file.h"
#include "core/log.h"
#include "core/text.h"
#include "core/time.h"
#include "db/data_folder.h"
#include "modules/backup/chosen_file.h"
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
  log::debug(kServiceTarget, "[backup] check_and_auto_backup start", {{"db_path", quoted_path(db_path)}});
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
  log::info(kServiceTarget, "[backup] auto backup file written", {{"bytes", bytes}, {"dest", quoted_path(target)}});
  save_last_backup_info(db_path, today, target);
  return LastBackupInfo{today, target};
}

void restore_backup(const std::string& db_path, const std::string& source, db::Pool* live) {
  std::string pending = db::data_folder::pending_restore(db_path);
  log::warn(kServiceTarget, "[backup] restore_backup scheduling restore",
            {{"source", quoted_path(source)}, {"restore_path", quoted_path(pending)}});
  std::optional<ChosenFile> chosen;
  try {
    chosen.emplace(source);
  } catch (const AppError& e) {
    if (e.kind() == AppError::Kind::NotFound)
      log::warn(kServiceTarget, "[backup] restore source missing", {{"source", quoted_path(source)}});
    throw;
  }
  create_parent_folder(pending, "Failed to create restore directory");
  try {
    TemporarySnapshot tmp(pending);
    const bool is_live = chosen->is(db_path);
    if (is_live) chosen->keep_open();
    if (is_live && live) {
      // The live database itself: the engine's consistent snapshot through the pool that has it open. Its
      // bytes copied while the program writes could hold a checkpoint caught halfway.
      vacuum_into(*live, tmp.fd(), folder_of(pending));
      chosen.reset();
      validate_database_file(tmp.path());
    } else {
      // The chosen file's bytes, read once, are checked in full in a private copy, from which the engine
      // writes the file to install: its pages in order and none of them free, as in a file the program
      // wrote, so the next start's check of it takes no longer than of a snapshot.
      std::optional<TemporarySnapshot> copy(std::in_place, pending);
      chosen->copy_into(*copy);
      chosen.reset();
      {
        auto candidate = open_database_file(copy->path());
        db::PoolCloser closer{*candidate};
        check_database_file(*candidate);
        vacuum_into(*candidate, tmp.fd(), folder_of(pending));
      }
      copy.reset();
      validate_database_file(tmp.path(), Check::VacuumedCopy);
    }
    tmp.install(pending, "Install pending restore");
  } catch (const AppError& e) {
    log::error(kServiceTarget, "[FIX:backup] restore validation failed, live database untouched",
               {{"error", e.display()}});
    throw;
  }
  log::warn(kServiceTarget, "[FIX:backup] validated restore scheduled for next start",
            {{"restore_path", quoted_path(pending)}});
}

}  // namespace varno::backup
