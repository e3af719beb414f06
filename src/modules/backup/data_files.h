// The program's own files in the data folder, by the names of db/data_folder.h: the temporary files that a
// killed backup, restore or record write leaves behind (removed), and the files that hold PIN hashes (kept
// private). Files of any other name are never touched.
#pragma once

#include <string>
#include <string_view>

namespace varno::backup {

// A snapshot's temporary file from its creation (empty, mode 0600, so VACUUM INTO fills it and SQLite gives
// its journal the same mode) until it is renamed into place or removed. It holds a shared lock on the file
// meanwhile, so that another process's clean-up leaves it alone. Destroyed before installed(), it removes
// the file and whatever SQLite left beside it.
class TemporarySnapshot {
 public:
  // temporary_beside(base): "{base}.{ULID}.tmp". Where the file cannot be created, nothing is held and SQLite, which
  // then tries the same, answers why. Throws io_error_at("Create snapshot", path) only when no new name
  // could be had.
  explicit TemporarySnapshot(const std::string& base);
  ~TemporarySnapshot();
  TemporarySnapshot(const TemporarySnapshot&) = delete;
  TemporarySnapshot& operator=(const TemporarySnapshot&) = delete;

  const std::string& path() const { return path_; }
  // The file now lives under its final name; nothing is removed.
  void installed() { installed_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool installed_ = false;
};

// Removes the temporary files that a killed run left in the database's folder (db/data_folder.h names
// them), except those a running snapshot or record write (of this or another process) holds. Logs each
// removal; never throws.
void remove_snapshot_leftovers(const std::string& db_path);

// Takes group and other access from the database's folder and from the program's own files in it (every
// name of db/data_folder.h: the database with its journal, log, shared memory and their record, the
// pending, set-aside and replaced restores, the daily backups and the last-backup record), which an older
// build or a looser umask left readable. Logs what it changed and what it could not; never throws.
void make_data_files_private(const std::string& db_path);

}  // namespace varno::backup
