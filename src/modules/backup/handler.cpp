// The backup command entries. A dialog may stay open for minutes, so the owner check runs again once the
// backup lock is held: the session may have ended while the user chose a file.
#include "modules/backup/handler.h"

#include <fmt/format.h>

#include <mutex>

#include "core/app_error.h"
#include "core/log.h"
#include "core/page_notices.h"
#include "core/text.h"
#include "core/time.h"
#include "core/utf8.h"
#include "modules/backup/last_backup.h"
#include "modules/backup/service.h"
#include "modules/backup/snapshot.h"
#include "modules/backup/space.h"
#include "modules/session/checks.h"

namespace varno::backup::handler {

namespace {
constexpr const char* kHandlerTarget = "varno_lib::modules::backup::handler";

using session::require_session_owner;
using session::require_session_user;

const std::vector<cmd::FileFilter> kDbFilter{{"SQLite Database", {"db"}}};

// The file the owner chose, with the backup lock held and the owner checked again under it; a closed
// dialog answers Validation "cancelled". Once a file is chosen, the page hears `notice` (if any): what
// follows may take minutes, a wait for the lock included.
std::string chosen_file(const cmd::Context& ctx, std::string_view command,
                        const std::optional<std::filesystem::path>& chosen, std::unique_lock<TaskLock>& held,
                        std::string_view notice = {}) {
  if (!chosen) {
    log::debug(kHandlerTarget, fmt::format("[backup] handler::{} cancelled", command));
    throw AppError::validation("cancelled");
  }
  std::string path = dialog_file_path(chosen->string());
  if (!notice.empty()) ctx.app_handle().notify_page(std::string(notice));
  held = std::unique_lock(*ctx.state().backup_lock);
  require_session_owner(ctx.sess(), ctx.pool());
  return path;
}
}  // namespace

cmd::Result create_backup(const cmd::Context& ctx) {
  require_session_owner(ctx.sess(), ctx.pool());
  log::info(kHandlerTarget, "[backup] handler::create_backup start");
  std::unique_lock<TaskLock> held;
  std::string target =
      chosen_file(ctx, "create_backup", ctx.app_handle().dialogs().save_file("", "varno_backup.db", kDbFilter), held);
  auto bytes = backup::create_backup(ctx.pool(), ctx.state().db_path, target);
  std::string today = timeutil::local_date_text();
  save_last_backup_info(ctx.state().db_path, today, target);
  log::info(kHandlerTarget, "[backup] handler::create_backup complete",
            {{"bytes", bytes}, {"dest", quoted_path(target)}});
  // A folder's name may be any bytes; the answer carries it as text, each byte that is not UTF-8 shown as
  // U+FFFD (the record keeps the bytes, and reads as empty then).
  return LastBackupInfo{today, lossy_utf8(target)}.to_json();
}

cmd::Result auto_backup(const cmd::Context& ctx) {
  require_session_user(ctx.sess(), ctx.pool());
  std::unique_lock held(*ctx.state().backup_lock);
  log::debug(kHandlerTarget, "[backup] handler::auto_backup start");
  auto info = check_and_auto_backup(ctx.pool(), ctx.state().db_path);
  return info ? cmd::Result(info->to_json()) : cmd::Result(nullptr);
}

cmd::Result get_last_backup_info(const cmd::Context& ctx) {
  require_session_user(ctx.sess(), ctx.pool());
  log::debug(kHandlerTarget, "[backup] handler::get_last_backup_info start");
  return backup::get_last_backup_info(ctx.state().db_path).to_json();
}

cmd::Result get_backup_space(const cmd::Context& ctx) {
  require_session_owner(ctx.sess(), ctx.pool());
  auto shortage = backup_space_shortage(ctx.state().db_path);
  return shortage ? cmd::Result(shortage->to_json()) : cmd::Result(nullptr);
}

cmd::Result restore_from_backup(const cmd::Context& ctx) {
  require_session_owner(ctx.sess(), ctx.pool());
  log::warn(kHandlerTarget, "[backup] handler::restore_from_backup start");
  std::unique_lock<TaskLock> held;
  std::string source = chosen_file(ctx, "restore_from_backup", ctx.app_handle().dialogs().open_file("", kDbFilter),
                                   held, notice::kRestoreChecking);
  restore_backup(ctx.state().db_path, source, &ctx.pool());
  ctx.pool().close_and_wait();
  log::warn(kHandlerTarget, "[backup] restore scheduled, restarting app", {{"source", quoted_path(source)}});
  // The lock stays held until the process ends: nothing may back up or restore meanwhile.
  held.release();
  ctx.app_handle().restart();
  return nullptr;
}

}  // namespace varno::backup::handler
