// Temporary snapshots and the privacy of the data folder's own files.
#include "modules/backup/data_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/app_error.h"
#include "core/durable_file.h"
#include "core/log.h"
#include "core/private_file.h"
#include "db/data_folder.h"
#include "modules/backup/last_backup.h"
#include "modules/backup/snapshot.h"

namespace varno::backup {

namespace fs = std::filesystem;

namespace {

using db::data_folder::companion_of;

// The regular files of a folder (never following a link), by name; a folder that cannot be read gives
// what was read of it.
template <typename Fn>
void for_each_file(const fs::path& folder, Fn&& fn) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->symlink_status(ec).type() == fs::file_type::regular) fn(it->path());
}

// Removes a leftover and its companions unless another holder keeps the leftover's lock. A companion whose
// leftover is gone is removed alone: the snapshot it belonged to has ended.
void remove_leftover(const fs::path& path) {
  // Only a companion has a suffix behind ".tmp".
  const std::string name = path.filename().string();
  auto base = companion_of(name);
  fs::path main = base ? path.parent_path() / std::string(*base) : path;
  int fd = ::open(main.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;  // a snapshot in progress
  }
  std::error_code ec;
  if (fs::remove(path, ec))
    log::info(kServiceTarget, "[FIX:backup] removed a snapshot left by an interrupted run", {{"path", path.string()}});
  else if (ec)
    log::warn(kServiceTarget, "[FIX:backup] could not remove an interrupted snapshot",
              {{"path", path.string()}, {"error", os_error_text(ec)}});
  if (fd >= 0) ::close(fd);
}

}  // namespace

TemporarySnapshot::TemporarySnapshot(const std::string& base) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    path_ = temporary_beside(base).string();
    std::error_code ec;
    fd_ = create_private_file(path_, ec);
    // A folder where nothing can be created: SQLite, trying the same, answers why in its own words.
    if (fd_ < 0 && ec != std::errc::file_exists) return;
    if (fd_ < 0) continue;
    if (::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
      // A file system without these locks still gets a private snapshot; only the clean-up's guard is lost.
      if (errno != EWOULDBLOCK) return;
    } else {
      // A clean-up elsewhere may have taken the new file in the instant before the lock: then it is gone
      // (no links left) and another name is made.
      struct stat st {};
      if (::fstat(fd_, &st) == 0 && st.st_nlink > 0) return;
    }
    ::close(fd_);
    fd_ = -1;
  }
  throw io_error_at("Create snapshot", path_, std::make_error_code(std::errc::device_or_resource_busy));
}

TemporarySnapshot::~TemporarySnapshot() {
  if (!installed_) remove_database_file(path_);
  if (fd_ >= 0) ::close(fd_);
}

void remove_snapshot_leftovers(const std::string& db_path) {
  std::string db_name = fs::path(db_path).filename().string();
  for_each_file(database_folder(db_path), [&](const fs::path& p) {
    if (db::data_folder::is_leftover(p.filename().string(), db_name)) remove_leftover(p);
  });
}

void make_data_files_private(const std::string& db_path) {
  std::string db_name = fs::path(db_path).filename().string();
  auto tighten = [](const fs::path& p) {
    if (auto ec = make_private(p))
      log::warn(kServiceTarget, "[FIX:backup] could not make a data file private",
                {{"path", p.string()}, {"error", os_error_text(ec)}});
  };
  tighten(database_folder(db_path));
  for_each_file(database_folder(db_path), [&](const fs::path& p) {
    if (db::data_folder::is_own_file(p.filename().string(), db_name)) tighten(p);
  });
}

}  // namespace varno::backup
