// The watcher of the backup's file steps.
#include "modules/backup/file_steps.h"

#include <mutex>

namespace varno::backup {

namespace {
// Never destroyed: a backup of a detached task may still take a step while the process exits.
struct Watch {
  std::mutex mu;
  FileStepWatcher watcher;
};
Watch& watch() {
  static auto* w = new Watch;
  return *w;
}
}  // namespace

void watch_file_steps(FileStepWatcher watcher) {
  std::lock_guard lk(watch().mu);
  watch().watcher = std::move(watcher);
}

void file_step(FileStep step, const std::string& path) {
  FileStepWatcher watcher;
  {
    std::lock_guard lk(watch().mu);
    if (!watch().watcher) return;
    watcher = watch().watcher;
  }
  watcher(step, path);
}

}  // namespace varno::backup
