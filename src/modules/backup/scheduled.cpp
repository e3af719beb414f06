// Hourly backup task on an asio timer: ticks are due at start + n * period; late ones fire back to back.
#include "modules/backup/scheduled.h"

#include <asio/steady_timer.hpp>

#include "core/app_error.h"
#include "core/log.h"
#include "core/runtime.h"
#include "modules/backup/service.h"

namespace varno::backup {

namespace {

struct Task : std::enable_shared_from_this<Task> {
  std::string db_path;
  std::shared_ptr<db::Pool> pool;
  std::shared_ptr<TaskLock> lock;
  std::chrono::milliseconds period;
  asio::steady_timer timer{runtime()};
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::int64_t tick = 0;

  void arm() {
    timer.expires_at(start + period * tick);
    timer.async_wait([self = shared_from_this()](const std::error_code& ec) {
      if (!ec) self->run_tick();
    });
  }

  void run_tick() {
    {
      std::unique_lock held(*lock);
      if (pool->is_closed()) return;
      try {
        check_and_auto_backup(*pool, db_path);
      } catch (const AppError& e) {
        log::error("varno_lib", "[FIX:backup] scheduled backup failed; next check in one hour",
                   {{"error", e.display()}});
      }
    }
    // A snapshot's working memory (the copy's pages) goes back to the system rather than staying
    // resident until the next tick.
    release_free_memory();
    ++tick;
    arm();
  }
};

}  // namespace

void start_scheduled_auto_backup(std::string db_path, std::shared_ptr<db::Pool> pool, std::shared_ptr<TaskLock> lock,
                                 std::chrono::milliseconds period) {
  auto task = std::make_shared<Task>();
  task->db_path = std::move(db_path);
  task->pool = std::move(pool);
  task->lock = std::move(lock);
  task->period = period;
  task->arm();
}

}  // namespace varno::backup
