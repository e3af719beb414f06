// Installing, at start-up, a restore that an earlier run scheduled as "{db}.restore": check it again,
// archive the live file beside it, move it into place; or set it aside and answer why. Runs before the
// application's pool exists; the caller shows the warning to the user.
#pragma once

#include <string>

namespace varno::backup {

// Returns normally when there was no pending restore or it was installed. Otherwise the pending file has
// been set aside as "{db}.restore.failed.{ULID}" (if it could be moved) and the AppError that made it give
// up is thrown; the live database file is left as it was.
void apply_pending_restore(const std::string& db_path);

}  // namespace varno::backup
