// apply_pending_restore: the pending restore's install or set-aside at start-up, and the file steps it
// needs (metadata, copy, sync to storage, rename).
#include "modules/backup/restore_at_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/durable_file.h"
#include "core/log.h"
#include "core/page_notices.h"
#include "core/startup_progress.h"
#include "core/text.h"
#include "db/data_folder.h"
#include "db/error.h"
#include "db/wal_trial.h"
#include "modules/backup/snapshot.h"
#include "modules/backup/validate.h"

namespace varno::backup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "varno_lib::modules::backup::service";

// Whether a path names something (following links, as opening it would). Absence is the one answer that is
// not an error; anything else that stops us from looking is.
std::optional<std::error_code> examine(const fs::path& path, bool& exists) {
  struct stat st {};
  exists = ::stat(path.c_str(), &st) == 0;
  if (exists || errno == ENOENT) return std::nullopt;
  return last_errno();
}

bool lies_beside(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The live file's log, not yet checked against it, is tried in the archive itself: the archive is the copy
// the check replays the log into, and is kept (flushed into the rollback journal) when the log proved the
// file's own. Otherwise it is gone and the restore waits, the live file and its log untouched.
void preserve_with_log(const fs::path& live, const fs::path& archive) {
  const auto trial = db::wal::try_into(live.string(), live.string() + "-wal", archive.string());
  if (trial.outcome != db::wal::Trial::Sound) {
    log::warn(kTarget, "[FIX:backup] pending restore waits for the database's log to be checked",
              {{"detail", trial.detail}});
    throw RestoreHeldBack();
  }
  try {
    flush_database(archive.string());
  } catch (...) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(archive.string() + suffix, ec);
    throw;
  }
}

void install(const std::string& db_path, const fs::path& pending, bool log_unchecked) {
  validate_database_file(pending.string());

  const fs::path live(db_path);
  bool live_exists = false;
  if (auto ec = examine(live, live_exists)) throw io_error_at("Preserve original database", live, *ec);
  if (live_exists) {
    const fs::path archive(db::data_folder::pre_restore(db_path));
    if (log_unchecked) {
      preserve_with_log(live, archive);
    } else {
      flush_database(db_path);
      std::error_code ec;
      fs::copy_file(live, archive, fs::copy_options::none, ec);
      if (ec) throw io_error_at("Preserve original database", archive, ec);
    }
    if (auto sec = sync_file(archive)) throw io_error_at("Flush original database", archive, sec);
    log::info(kTarget, "[FIX:backup] original database preserved", {{"archive", quoted_path(archive.string())}});
  } else {
    // SQLite would play a journal left by a vanished database file into the restored one.
    for (const char* suffix : {"-journal", "-wal"}) {
      const fs::path stale(db_path + suffix);
      if (lies_beside(stale))
        throw AppError::internal(
            fmt::format("Apply restore: {} (a journal of a missing database lies beside it)", stale.string()));
    }
  }

  std::error_code ec;
  fs::rename(pending, live, ec);
  if (ec) throw io_error_at("Apply restore", pending, ec);
  // The replaced file's log, in the archive now, would be played into the restored file.
  if (log_unchecked)
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(db_path + suffix, ec);
  // The rename is durable only once the folder holding both names is on storage.
  if (auto dec = sync_folder(folder_of(live)))
    log::warn(kTarget, "[FIX:backup] could not sync data directory after restore", {{"error", os_error_text(dec)}});
  log::info(kTarget, "[FIX:backup] pending restore applied", {{"db_path", quoted_path(db_path)}});
}

[[noreturn]] void set_aside(const std::string& db_path, const fs::path& pending, const AppError& error) {
  const fs::path failed(db::data_folder::failed_restore(db_path));
  std::error_code ec;
  fs::rename(pending, failed, ec);
  if (ec)
    log::error(kTarget, "[FIX:backup] could not quarantine pending restore", {{"quarantine_error", os_error_text(ec)}});
  // A log the check left beside the candidate goes with it: SQLite would play it into the next pending
  // restore of this name.
  if (!ec)
    for (const char* suffix : db::data_folder::kCompanionSuffixes) {
      std::error_code moved;
      const fs::path companion(pending.string() + suffix);
      if (lies_beside(companion)) fs::rename(companion, failed.string() + suffix, moved);
    }
  log::error(kTarget, "[FIX:backup] restore skipped; original database retained",
             {{"error", error.display()}, {"failed", quoted_path(failed.string())}});
  throw error;
}

// Looks at the pending file itself, never through a link. Only a regular file with no other name is a
// candidate: a symlink would be renamed into the live file's place (or point at the live file), and a hard
// link to the live file "moves" nothing and would stay for every later start. Answers the refusal, if any.
std::optional<AppError> refuse_kind(const fs::path& pending, bool& present) {
  struct stat st {};
  present = ::lstat(pending.c_str(), &st) == 0;
  if (!present) {
    if (errno == ENOENT) return std::nullopt;
    return io_error_at("Read pending restore", pending, last_errno());
  }
  auto refused = [&](std::string_view why) {
    return AppError::internal(fmt::format("Read pending restore: {} ({})", pending.string(), why));
  };
  if (S_ISLNK(st.st_mode)) {
    // A link that cannot be resolved says why; one that can is refused all the same.
    struct stat target {};
    if (::stat(pending.c_str(), &target) != 0) return io_error_at("Read pending restore", pending, last_errno());
    return refused("a symbolic link, not a file of its own");
  }
  if (!S_ISREG(st.st_mode)) return refused("not a regular file");
  if (st.st_nlink != 1) return refused("a file with other hard links");
  return std::nullopt;
}

}  // namespace

bool pending_restore_beside(const std::string& db_path) {
  return lies_beside(db::data_folder::pending_restore(db_path));
}

void apply_pending_restore(const std::string& db_path, bool log_unchecked) {
  const fs::path pending(db::data_folder::pending_restore(db_path));
  bool present = false;
  if (auto refusal = refuse_kind(pending, present)) set_aside(db_path, pending, *refusal);
  if (!present) return;
  std::error_code size_ec;
  const auto bytes = fs::file_size(pending, size_ec);
  const startup_progress::Doing shown({notice::kStartupRestore, size_ec ? 0 : bytes, std::nullopt});
  try {
    install(db_path, pending, log_unchecked);
  } catch (const RestoreHeldBack&) {
    throw;
  } catch (const AppError& e) {
    set_aside(db_path, pending, e);
  } catch (const db::DbError& e) {
    set_aside(db_path, pending, db::from_db_error(e));
  } catch (const std::exception& e) {
    set_aside(db_path, pending, AppError::internal(e.what()));
  }
}

}  // namespace varno::backup
