// The hourly backup task: a check at once after start-up and then every hour, each under the backup
// lock; it ends at the first tick after the pool was closed (a restore is about to restart the program).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/task_lock.h"
#include "db/pool.h"

namespace varno::backup {

// Starts the task on the runtime and returns at once; nothing waits for it.
void start_scheduled_auto_backup(std::string db_path, std::shared_ptr<db::Pool> pool, std::shared_ptr<TaskLock> lock,
                                 std::chrono::milliseconds period = std::chrono::hours(1));

}  // namespace varno::backup
