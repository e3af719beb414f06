// The last-backup record: "varno_last_backup.txt" beside the database, two LF-ended lines (local date,
// backup path). Reading never fails; a save replaces the whole file.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace varno::backup {

struct LastBackupInfo {
  std::optional<std::string> last_backup_date;
  std::optional<std::string> last_backup_path;

  nlohmann::ordered_json to_json() const;
};

// The database's folder ("." when the path has none).
std::string database_folder(const std::string& db_path);
std::string last_backup_file(const std::string& db_path);

LastBackupInfo get_last_backup_info(const std::string& db_path);
// Throws AppError (Internal from io_error_at).
void save_last_backup_info(const std::string& db_path, const std::string& date, const std::string& backup_path);

}  // namespace varno::backup
