// Temporary snapshots and the privacy of the data folder's own files.
#include "modules/backup/data_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/durable_file.h"
#include "core/log.h"
#include "core/private_file.h"
#include "core/text.h"
#include "db/data_folder.h"
#include "modules/backup/file_steps.h"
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
    log::info(kServiceTarget, "[FIX:backup] removed a snapshot left by an interrupted run",
              {{"path", quoted_path(path.string())}});
  else if (ec)
    log::warn(kServiceTarget, "[FIX:backup] could not remove an interrupted snapshot",
              {{"path", quoted_path(path.string())}, {"error", os_error_text(ec)}});
  if (fd >= 0) ::close(fd);
}

// A leftover temporary folder ("{base}.{ULID}.tmp"), unless another holder keeps its lock: removed when it
// holds nothing but the temporary file (base's file name) and what SQLite keeps beside it, else left whole.
void remove_leftover_folder(const fs::path& folder) {
  // ".{ULID}.tmp" is 31 characters; a folder under a companion's name is none of ours.
  const std::string name = folder.filename().string();
  if (companion_of(name) || name.size() <= 31) return;
  const std::string inner = name.substr(0, name.size() - 31);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;  // a snapshot in progress
  }
  std::vector<std::string> ours;
  bool only_ours = true;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    auto base = companion_of(entry);
    if (entry == inner || (base && *base == inner))
      ours.push_back(entry);
    else
      only_ours = false;
  }
  if (only_ours && !ec) {
    for (const auto& entry : ours) ::unlinkat(fd, entry.c_str(), 0);
    if (::rmdir(folder.c_str()) == 0)
      log::info(kServiceTarget, "[FIX:backup] removed a snapshot left by an interrupted run",
                {{"path", quoted_path(folder.string())}});
    else
      log::warn(kServiceTarget, "[FIX:backup] could not remove an interrupted snapshot",
                {{"path", quoted_path(folder.string())}, {"error", os_error_text(last_errno())}});
  }
  ::close(fd);
}

}  // namespace

TemporarySnapshot::TemporarySnapshot(const std::string& base) {
  name_ = fs::path(base).filename().string();
  if (name_.empty()) name_ = "snapshot";
  for (int attempt = 0; attempt < 8; ++attempt) {
    folder_ = temporary_beside(base).string();
    path_ = (fs::path(folder_) / name_).string();
    if (::mkdir(folder_.c_str(), S_IRWXU) != 0) {
      if (errno == EEXIST) continue;
      throw io_error_at("Create snapshot", folder_, last_errno());
    }
    dir_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (dir_fd_ < 0) throw io_error_at("Create snapshot", folder_, last_errno());
    // A clean-up elsewhere may have taken the new folder in the instant before the lock: then it is gone (no
    // links left) and another name is made. A file system without these locks still gets its private
    // folder; only the clean-up's guard is lost.
    const bool locked = ::flock(dir_fd_, LOCK_SH | LOCK_NB) == 0;
    struct stat st {};
    if ((locked || errno != EWOULDBLOCK) && ::fstat(dir_fd_, &st) == 0 && st.st_nlink > 0) {
      fd_ = ::openat(dir_fd_, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                     S_IRUSR | S_IWUSR);
      if (fd_ < 0) {
        const auto ec = last_errno();
        ::close(dir_fd_);
        dir_fd_ = -1;
        ::rmdir(folder_.c_str());
        throw io_error_at("Create snapshot", path_, ec);
      }
      file_step(FileStep::TemporaryMade, path_);
      return;
    }
    ::close(dir_fd_);
    dir_fd_ = -1;
  }
  throw io_error_at("Create snapshot", folder_, std::make_error_code(std::errc::device_or_resource_busy));
}

TemporarySnapshot::~TemporarySnapshot() {
  if (dir_fd_ < 0) return;
  if (!installed_) ::unlinkat(dir_fd_, name_.c_str(), 0);
  for (const char* suffix : db::data_folder::kCompanionSuffixes) ::unlinkat(dir_fd_, (name_ + suffix).c_str(), 0);
  if (fd_ >= 0) ::close(fd_);
  ::close(dir_fd_);
  ::rmdir(folder_.c_str());
}

int TemporarySnapshot::create_companion(const char* suffix) const {
  const std::string name = name_ + suffix;
  int fd = ::openat(dir_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
  if (fd < 0) throw io_error_at("Create snapshot", path_ + suffix, last_errno());
  return fd;
}

void TemporarySnapshot::install(const std::string& target, const char* context) {
  file_step(FileStep::Installing, path_);
  struct stat held {
  }, named{};
  const bool same = ::fstat(fd_, &held) == 0 && ::fstatat(dir_fd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(named.st_mode) && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
  if (!same)
    throw AppError::internal(
        fmt::format("{}: {} (на этом месте уже не тот файл, который записала программа)", context, quoted_path(path_)))
        .naming();
  if (::renameat(dir_fd_, name_.c_str(), AT_FDCWD, target.c_str()) != 0)
    throw io_error_at(context, target, last_errno());
  installed_ = true;
  // The new name is synced too: after a power cut the day's backup is there, or the record of it is not (the
  // record is written after this), so no day's backup is made twice or missed. The target's folder is the
  // one the private folder was made in, reached from it rather than by its name.
  if (auto ec = sync_parent_folder(dir_fd_)) throw io_error_at(context, target, ec);
}

void remove_snapshot_leftovers(const std::string& db_path) {
  std::string db_name = fs::path(db_path).filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(database_folder(db_path), ec), end; !ec && it != end; it.increment(ec)) {
    if (!db::data_folder::is_leftover(it->path().filename().string(), db_name)) continue;
    const auto type = it->symlink_status(ec).type();
    if (type == fs::file_type::regular) remove_leftover(it->path());
    if (type == fs::file_type::directory) remove_leftover_folder(it->path());
  }
}

void make_data_files_private(const std::string& db_path) {
  std::string db_name = fs::path(db_path).filename().string();
  auto tighten = [](const fs::path& p) {
    if (auto ec = make_private(p))
      log::warn(kServiceTarget, "[FIX:backup] could not make a data file private",
                {{"path", quoted_path(p.string())}, {"error", os_error_text(ec)}});
  };
  tighten(database_folder(db_path));
  for_each_file(database_folder(db_path), [&](const fs::path& p) {
    if (db::data_folder::is_own_file(p.filename().string(), db_name)) tighten(p);
  });
}

}  // namespace varno::backup
