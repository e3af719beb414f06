// Registers the backup module's commands with the dispatcher. None reads a payload key: the files come
// from the shell's dialogs.
#include "modules/backup/commands.h"

#include "modules/backup/handler.h"

namespace varno::backup {

void register_commands(cmd::Registry& r) {
  r.add("create_backup", cmd::kHandle | cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::create_backup(ctx); });
  r.add("auto_backup", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::auto_backup(ctx); });
  r.add("get_last_backup_info", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::get_last_backup_info(ctx); });
  r.add("get_backup_space", cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::get_backup_space(ctx); });
  r.add("restore_from_backup", cmd::kHandle | cmd::kAppSession,
        [](const cmd::Context& ctx, const cmd::Args&) { return handler::restore_from_backup(ctx); });
}

}  // namespace varno::backup
