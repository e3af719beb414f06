// Installing, at start-up, a restore that an earlier run scheduled as "{db}.restore": check it again,
// archive the live file beside it, move it into place; or set it aside and answer why. Runs before the
// application's pool exists; the caller shows the warning to the user.
#pragma once

#include <exception>
#include <string>

namespace varno::backup {

// Returns normally when there was no pending restore or it was installed. Otherwise the pending file has
// been set aside as "{db}.restore.failed.{ULID}" (if it could be moved) and the AppError that made it give
// up is thrown; the live database file is left as it was.
//
// With `log_unchecked` (the live file's log has not been checked against it), the archive is the copy in
// which the log is checked and replayed, and once the restore is in place that log is removed from beside
// the new file; the live file itself is never opened. A log that the check does not find the file's own
// throws RestoreHeldBack: the pending file, the live file and its log stay as they were.
void apply_pending_restore(const std::string& db_path, bool log_unchecked = false);

struct RestoreHeldBack : std::exception {
  const char* what() const noexcept override { return "the pending restore waits for the log's check"; }
};

// Whether anything lies under the pending restore's name.
bool pending_restore_beside(const std::string& db_path);

}  // namespace varno::backup
