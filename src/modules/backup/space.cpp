// The free space a daily backup needs.
#include "modules/backup/space.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

#include "modules/backup/last_backup.h"

namespace varno::backup {

namespace fs = std::filesystem;

namespace {

// A value counts only when the whole text is a decimal number that fits 64 bits: "10G", "-1" or an
// empty text gives the default, while "0" is accepted.
std::uint64_t free_floor() {
  const char* text = std::getenv(kBackupFreeFloorVariable);
  if (!text || !*text) return kBackupFreeFloor;
  std::string_view v(text);
  std::uint64_t bytes = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), bytes);
  return ec == std::errc() && end == v.data() + v.size() ? bytes : kBackupFreeFloor;
}

SpaceReader& space_reader() {
  static SpaceReader reader;
  return reader;
}

// An empty reader, the initial state, leaves the question to the file system.
fs::space_info read_space(const fs::path& folder, std::error_code& ec) {
  if (const SpaceReader& reader = space_reader()) return reader(folder, ec);
  return fs::space(folder, ec);
}

}  // namespace

void set_space_reader_for_tests(SpaceReader reader) { space_reader() = std::move(reader); }

nlohmann::ordered_json BackupSpaceShortage::to_json() const {
  return {{"free_bytes", free_bytes}, {"needed_bytes", needed_bytes}, {"folder", folder}};
}

// Nothing means enough room or no answer: a failed measurement does not block the daily backup,
// and create_backup then reports a missing database itself.
std::optional<BackupSpaceShortage> backup_space_shortage(const std::string& db_path) {
  std::error_code ec;
  const std::uint64_t size = fs::file_size(db_path, ec);
  if (ec) return std::nullopt;
  const std::string folder = database_folder(db_path);
  const fs::space_info space = read_space(folder, ec);
  // No blocks in all is no size at all: such a file system cannot say what is free.
  if (ec || space.capacity == 0) return std::nullopt;
  // The copy's size plus a reserve of twice that or the floor, whichever is larger: with a floor
  // of 500, size 100 needs 600 and size 400 needs 1200.
  const std::uint64_t needed = size + std::max(2 * size, free_floor());
  if (space.available >= needed) return std::nullopt;
  return BackupSpaceShortage{space.available, needed, folder};
}

}  // namespace varno::backup
