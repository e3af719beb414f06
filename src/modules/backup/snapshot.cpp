// Snapshot procedure.
#include "modules/backup/snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "core/app_error.h"
#include "core/durable_file.h"
#include "core/log.h"
#include "core/text.h"
#include "db/data_folder.h"
#include "db/descriptor_file.h"
#include "db/error.h"
#include "db/wal_guard.h"
#include "db/writeback.h"
#include "modules/backup/data_files.h"
#include "modules/backup/last_backup.h"

namespace varno::backup {

namespace fs = std::filesystem;

namespace {

bool same_inode(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The files a hand-made backup must never overwrite: the live database and everything SQLite or this
// program keeps beside it under its name.
std::vector<fs::path> protected_files(const std::string& source) {
  std::vector<fs::path> files = {source, db::data_folder::pending_restore(source),
                                 db::data_folder::last_backup_record(source), db::wal_record_path(source)};
  for (const char* suffix : db::data_folder::kCompanionSuffixes) files.emplace_back(source + suffix);
  return files;
}

bool targets_protected_file(const std::string& source, const std::string& target) {
  std::error_code ec;
  bool target_exists = fs::exists(target, ec);
  fs::path t = fs::weakly_canonical(target, ec);
  if (ec) t = fs::absolute(target, ec);
  for (const auto& f : protected_files(source)) {
    std::error_code e2;
    fs::path c = fs::weakly_canonical(f, e2);
    if (!e2 && !t.empty() && c == t) return true;
    if (target_exists && same_inode(target, f)) return true;
  }
  return false;
}

// What lies at `path`, in words, when it is something a backup must not replace: a folder, a FIFO, a
// socket, a device, or a link to one. Renaming the snapshot over it would put a file where the owner (or
// the system) keeps something else. Nothing for a regular file, a link to one, or no entry at all.
std::optional<std::string> not_a_file(const fs::path& path) {
  auto kind = [](mode_t mode) -> std::optional<std::string> {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return "папка";
    if (S_ISFIFO(mode)) return "именованный канал";
    if (S_ISSOCK(mode)) return "сокет";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "устройство";
    return "не обычный файл";
  };
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISLNK(st.st_mode)) return kind(st.st_mode);
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return std::nullopt;  // a dangling link: the rename replaces it
  if (auto what = kind(target.st_mode)) return "ссылка: " + *what;
  return std::nullopt;
}

void refuse_unless_a_file(const fs::path& target) {
  if (auto what = not_a_file(target))
    throw AppError::validation("backup.target_not_file")
        .with_detail(fmt::format("Резервная копия не сохранена: {} — {}", quoted_path(target.string()), *what));
}

}  // namespace

void create_parent_folder(const std::string& path, const char* context) {
  fs::path parent = fs::path(path).parent_path();
  if (parent.empty()) return;
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) throw io_error_at(context, parent, ec);
}

void remove_database_file(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  for (const char* suffix : db::data_folder::kCompanionSuffixes) fs::remove(path + suffix, ec);
}

void vacuum_into(db::Pool& pool, int fd, const fs::path& folder) {
  try {
    db::DescriptorFile target(fd);
    auto conn = pool.acquire();
    auto st = conn->prepare("VACUUM main INTO ?");
    st.bind(1, target.uri());
    st.exec();
  } catch (const db::DbError& e) {
    // The engine names the file it copies from; the space ran out where the copy goes.
    if (e.is_disk_full()) throw disk_full_error(AppError::Kind::Database, folder, e.what());
    throw db::from_db_error(e);
  }
}

std::uint64_t create_backup(db::Pool& pool, const std::string& source, const std::string& target) {
  log::info(kServiceTarget, "[FIX:backup] create snapshot start",
            {{"source", quoted_path(source)}, {"dest", quoted_path(target)}});
  std::error_code ec;
  if (!fs::exists(source, ec)) {
    log::warn(kServiceTarget, "[backup] create_backup source missing", {{"source", quoted_path(source)}});
    throw AppError::not_found("database file " + quoted_path(source)).naming();
  }
  create_parent_folder(target, "Failed to create backup directory");
  if (targets_protected_file(source, target)) throw AppError::validation("backup.same_database");
  refuse_unless_a_file(target);

  try {
    TemporarySnapshot tmp(target);
    {
      db::WritebackPacer pacer(tmp.fd());
      vacuum_into(pool, tmp.fd(), folder_of(target));
    }
    struct stat st {};
    if (::fstat(tmp.fd(), &st) != 0) throw io_error_at("Read snapshot", tmp.path(), last_errno());
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (::fsync(tmp.fd()) != 0) throw io_error_at("Flush snapshot", tmp.path(), last_errno());
    // Once more just before the rename: the copy may have taken minutes.
    refuse_unless_a_file(target);
    tmp.install(target, "Install snapshot");
    log::info(kServiceTarget, "[FIX:backup] consistent snapshot complete",
              {{"bytes", size}, {"dest", quoted_path(target)}});
    // Under the backup lock no snapshot of ours is running: whatever else of the kind lies in the data
    // folder was left by a killed run, or is another process's, which holds its lock.
    remove_snapshot_leftovers(source);
    return size;
  } catch (const AppError& e) {
    log::error(kServiceTarget, "[FIX:backup] snapshot failed", {{"error", e.display()}, {"dest", quoted_path(target)}});
    throw;
  }
}

}  // namespace varno::backup
