// AppState: written once by the setup hook after a successful start, read by every command that needs the
// database or the backup lock.
#pragma once

#include <memory>
#include <string>

#include "core/task_lock.h"
#include "db/pool.h"

namespace varno {

struct AppState {
  std::string db_path;
  std::shared_ptr<db::Pool> pool;
  // Serialises backups and restore scheduling; the hourly backup task holds a second handle.
  std::shared_ptr<TaskLock> backup_lock = std::make_shared<TaskLock>();
};

}  // namespace varno
