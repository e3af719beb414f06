// An emptied database is not a first launch: a file-system crash can leave "varno.db" existing but empty
// while the shop's backups lie beside it. Opening it would seed a new owner and write over the file.
#pragma once

#include <optional>
#include <string>

namespace varno::backup {

// The newest backup this folder knows of: the daily backups beside the database and the last-backup
// record (whose file may lie elsewhere, or be gone). Date "" when the record holds none.
struct KnownBackup {
  std::string date, path;
};
std::optional<KnownBackup> newest_known_backup(const std::string& db_path);

// Before the database is opened: when the file exists but holds no byte and a backup is known, throws
// AppError Internal (a sentence for the start-up dialog naming the newest backup and how to put it back)
// and touches nothing. A missing file, or an empty one with no backup known, passes (a first launch).
void refuse_emptied_database(const std::string& db_path);

}  // namespace varno::backup
