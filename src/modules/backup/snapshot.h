// Consistent snapshots of the live database: VACUUM INTO a temporary file in a private folder beside the
// target, through the descriptor the program made it with, flush it, then rename it over the target, so a
// backup file is either a whole snapshot or left as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "db/pool.h"

namespace varno::backup {

inline constexpr const char* kServiceTarget = "varno_lib::modules::backup::service";

// Creates the folder that will hold `path`, with its parents; a failure is io_error_at(context, folder).
void create_parent_folder(const std::string& path, const char* context);

// Removes a database file of our own making with whatever SQLite left beside it, so that no stale log is
// played into a later file of the same name. Never throws.
void remove_database_file(const std::string& path);

// "VACUUM main INTO ?" on one connection of the pool, into the empty file open at `fd` (written through that
// descriptor, never by a name). Throws AppError (Database); a full disk names `folder`.
void vacuum_into(db::Pool& pool, int fd, const std::filesystem::path& folder);

// Snapshot of the pool's database (the file `source`) into `target`; answers the size in bytes.
// Refuses with Validation "backup.same_database" a target that is the live database, its pending restore,
// its journal, WAL or shared-memory file, or the last-backup record (by path, and by device and inode).
// Refuses with Validation "backup.target_not_file" (a detail naming it) a target that exists and is not a
// regular file: a folder, a FIFO, a socket, a device, or a link to one. A full disk while the copy is
// written names the target's folder.
std::uint64_t create_backup(db::Pool& pool, const std::string& source, const std::string& target);

}  // namespace varno::backup
