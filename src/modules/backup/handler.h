// The backup commands' entries: the owner's hand-made backup and restore through the shell's dialogs, the
// daily rule on request, the last-backup record. Registered by commands.cpp.
#pragma once

#include "cmd/command.h"

namespace varno::backup::handler {

cmd::Result create_backup(const cmd::Context& ctx);
cmd::Result auto_backup(const cmd::Context& ctx);
cmd::Result get_last_backup_info(const cmd::Context& ctx);
// The owner's: whether the disk is too full for the daily backup (BackupSpaceShortage or null).
cmd::Result get_backup_space(const cmd::Context& ctx);
// Schedules the chosen file as the restore and restarts the program.
cmd::Result restore_from_backup(const cmd::Context& ctx);

}  // namespace varno::backup::handler
