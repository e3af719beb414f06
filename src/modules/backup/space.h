// Room for the daily backup. Every daily backup is kept and each is a whole copy of the database, so a
// busy shop's disk would fill within months and then refuse its sales; the daily backup is therefore not
// written when it would leave less free space than the margin, and the owner is told how much is left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

namespace varno::backup {

// The least free space a daily backup may leave behind: the larger of twice the database's size and this.
inline constexpr std::uint64_t kBackupFreeFloor = std::uint64_t{1} << 30;
// Replaces kBackupFreeFloor (a number of bytes) where set: for tests on a small file system.
inline constexpr const char* kBackupFreeFloorVariable = "VARNO_BACKUP_FREE_FLOOR";

// A disk too full for the daily backup.
struct BackupSpaceShortage {
  std::uint64_t free_bytes = 0;    // free for this account in the database's folder now
  std::uint64_t needed_bytes = 0;  // the backup's size (the database's) plus the margin
  std::string folder;              // the database's folder, where the earlier daily backups lie

  // {"free_bytes", "needed_bytes", "folder"}.
  nlohmann::ordered_json to_json() const;
};

// The shortage when the database's folder has less free space than a daily backup of the database at
// `db_path` needs; nothing when there is room, or when the space cannot be read (the backup then fails
// or succeeds on its own): an error, or a file system that answers 0 blocks in all, as a FUSE file
// system without a statfs of its own does, which says nothing of its free space either.
std::optional<BackupSpaceShortage> backup_space_shortage(const std::string& db_path);

// How a folder's space is read: std::filesystem::space, which asks statfs. Tests hand in another answer
// (nullptr restores the real one) to play a file system that the machine cannot mount.
using SpaceReader = std::function<std::filesystem::space_info(const std::filesystem::path&, std::error_code&)>;
void set_space_reader_for_tests(SpaceReader reader);

}  // namespace varno::backup
