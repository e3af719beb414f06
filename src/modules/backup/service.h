// The daily backup rule, automatic file names, dialog answers as paths, and restore scheduling.
#pragma once

#include <optional>
#include <string>

#include "db/pool.h"
#include "modules/backup/last_backup.h"

namespace varno::backup {

// "{folder}/varno_backup_{date}.db".
std::string backup_file_name(const std::string& db_path, const std::string& date);
// A dialog's answer as a path; the dialogs answer local file names, so a text naming a scheme (a URL) is
// refused. Throws Validation.
std::string dialog_file_path(const std::string& answer);
// Today's automatic backup unless it is already recorded and present. The caller holds the backup lock.
std::optional<LastBackupInfo> check_and_auto_backup(db::Pool& pool, const std::string& db_path);
// Validated, migrated copy of `source` as "{db}.restore": the chosen file is opened once and its copy read
// through that descriptor (the live database itself, when `live` is its pool, copied as a snapshot through
// it). Throws AppError.
void restore_backup(const std::string& db_path, const std::string& source, db::Pool* live = nullptr);

}  // namespace varno::backup
