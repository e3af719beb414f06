// The backup commands: hand-made backup through the save dialog, the daily rule on request, the last-backup
// record, and restore scheduling through the open dialog (which restarts the program).
#include "modules/backup/commands.h"

#include <mutex>

#include "core/log.h"
#include "core/time.h"
#include "modules/backup/last_backup.h"
#include "modules/backup/service.h"
#include "modules/backup/snapshot.h"
#include "modules/session/checks.h"

namespace varno::backup {

namespace {
using session::require_session_owner;
using session::require_session_user;

const std::vector<cmd::FileFilter> kDbFilter{{"SQLite Database", {"db"}}};

cmd::Result info_json(const std::optional<LastBackupInfo>& info) {
  return info ? cmd::Result(info->to_json()) : cmd::Result(nullptr);
}
}  // namespace

void register_commands(cmd::Registry& r) {
  r.add("create_backup", cmd::kHandle | cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args&) -> cmd::Result {
    require_session_owner(ctx.sess(), ctx.pool());
    log::info(kHandlerTarget, "[backup] handler::create_backup start");
    auto chosen = ctx.app_handle().dialogs().save_file("", "varno_backup.db", kDbFilter);
    if (!chosen) {
      log::debug(kHandlerTarget, "[backup] handler::create_backup cancelled");
      throw AppError::validation("cancelled");
    }
    std::string target = dialog_file_path(chosen->string());
    std::unique_lock held(*ctx.state().backup_lock);
    require_session_owner(ctx.sess(), ctx.pool());
    auto bytes = create_backup(ctx.pool(), ctx.state().db_path, target);
    std::string today = timeutil::local_date_text();
    save_last_backup_info(ctx.state().db_path, today, target);
    log::info(kHandlerTarget, "[backup] handler::create_backup complete", {{"bytes", bytes}, {"dest", target}});
    return LastBackupInfo{today, target}.to_json();
  });

  r.add("auto_backup", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args&) -> cmd::Result {
    require_session_user(ctx.sess(), ctx.pool());
    std::unique_lock held(*ctx.state().backup_lock);
    log::debug(kHandlerTarget, "[backup] handler::auto_backup start");
    return info_json(check_and_auto_backup(ctx.pool(), ctx.state().db_path));
  });

  r.add("get_last_backup_info", cmd::kAppSession, [](const cmd::Context& ctx, const cmd::Args&) -> cmd::Result {
    require_session_user(ctx.sess(), ctx.pool());
    log::debug(kHandlerTarget, "[backup] handler::get_last_backup_info start");
    return get_last_backup_info(ctx.state().db_path).to_json();
  });

  r.add("restore_from_backup", cmd::kHandle | cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) -> cmd::Result {
          require_session_owner(ctx.sess(), ctx.pool());
          log::warn(kHandlerTarget, "[backup] handler::restore_from_backup start");
          auto chosen = ctx.app_handle().dialogs().open_file("", kDbFilter);
          if (!chosen) {
            log::debug(kHandlerTarget, "[backup] handler::restore_from_backup cancelled");
            throw AppError::validation("cancelled");
          }
          std::string source = dialog_file_path(chosen->string());
          std::unique_lock held(*ctx.state().backup_lock);
          require_session_owner(ctx.sess(), ctx.pool());
          restore_backup(ctx.state().db_path, source);
          ctx.pool().close_and_wait();
          log::warn(kHandlerTarget, "[backup] restore scheduled, restarting app", {{"source", source}});
          // The lock stays held until the process ends: nothing may back up or restore meanwhile.
          held.release();
          ctx.app_handle().restart();
          return nullptr;
        });
}

}  // namespace varno::backup
