// The program's own files in the data folder, by the names of db/data_folder.h: the temporary files that a
// killed backup, restore or record write leaves behind (removed), and the files that hold PIN hashes (kept
// private). Files of any other name are never touched.
#pragma once

#include <string>
#include <string_view>

namespace varno::backup {

// A temporary file of a snapshot or a restore, from its creation until it is renamed into place or
// removed. It lies in a folder of its own, "{base}.{ULID}.tmp" (mode 0700, made beside `base`, so the final
// rename stays on one volume), under base's file name, mode 0600: no other account can put anything at its
// name, whatever the folder around it allows. The file is open for reading and writing for the object's
// life and is written, synced and checked through that descriptor; before the rename the name is checked
// to still hold that very file. A shared lock on the folder keeps another process's clean-up away. Destroyed,
// it removes the file (unless installed), whatever SQLite left beside it, and the folder.
class TemporarySnapshot {
 public:
  // Throws io_error_at("Create snapshot", the folder or the file, the error) when either cannot be made.
  explicit TemporarySnapshot(const std::string& base);
  ~TemporarySnapshot();
  TemporarySnapshot(const TemporarySnapshot&) = delete;
  TemporarySnapshot& operator=(const TemporarySnapshot&) = delete;

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  // A new empty file beside it in the private folder, "{path}{suffix}", open for writing (the caller closes
  // it). Throws io_error_at("Create snapshot", that path, the error).
  int create_companion(const char* suffix) const;
  // Renames the file over `target` and syncs the target's folder, once the name in the private folder is
  // seen to hold the file this object opened (device and inode). Throws AppError Internal: "{context}:
  // {the temporary path} (…)" when something else is there now, io_error_at(context, target, error) when
  // the rename or the sync fails.
  void install(const std::string& target, const char* context);

 private:
  std::string folder_;
  std::string name_;
  std::string path_;
  int dir_fd_ = -1;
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
