// The setup hook, the start-up block, the background build of the totals kept in memory and the start-up
// failure dialog.
#include "app/startup.h"

#include <fmt/format.h>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "app/ru_catalog.h"
#include "core/app_info.h"
#include "core/log.h"
#include "core/runtime.h"
#include "core/startup_progress.h"
#include "db/data_folder.h"
#include "db/error.h"
#include "db/init.h"
#include "db/wal_guard.h"
#include "db/writeback.h"
#include "modules/backup/data_files.h"
#include "modules/backup/emptied.h"
#include "modules/backup/restore_at_start.h"
#include "modules/backup/scheduled.h"
#include "modules/catalog/sale_line_counts.h"
#include "modules/inventory/stock_balance.h"
#include "modules/users/service.h"

namespace varno {

namespace {

constexpr const char* kTarget = "varno_lib";

// The start-up builds read millions of rows while the window is starting: at a low CPU priority they take
// only what the window's processes leave (on a million sales the login cards then come 15-20 ms sooner).
// Nice 10 rather than the lowest, so that on a busy machine they still finish before anyone has logged in.
// The thread is one of its own, since a runtime thread could not get its priority back, and the runtime
// thread that started it waits for it, so the program's end waits for the build as for any other task.
constexpr int kBuildNice = 10;

template <class Work>
void at_low_priority(Work&& work) {
  std::thread worker([&work] {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBuildNice);
    work();
  });
  worker.join();
}

// The start-up builds not yet over, for wait_for_kept_totals.
std::mutex builds_mutex;
std::condition_variable builds_over;
int builds_running = 0;

// Builds one of the totals kept in memory off the runtime's threads, on a connection of its own. A failure
// is only logged: the first command that needs the totals builds them itself and answers the error.
template <class Tally>
void build_in_background(std::shared_ptr<db::Pool> pool, const char* what) {
  {
    std::lock_guard lock(builds_mutex);
    ++builds_running;
  }
  asio::post(runtime(), [pool = std::move(pool), what] {
    at_low_priority([&pool, what] {
      try {
        auto started = std::chrono::steady_clock::now();
        auto conn = pool->acquire();
        Tally::of(*pool)->catch_up(*conn);
        // Its page cache holds index pages only the build reads; the connection goes back to the pool empty.
        sqlite3_db_release_memory(conn->raw());
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        log::debug(kTarget, fmt::format("{} built in {:.0f} ms", what, ms));
      } catch (const std::exception& e) {
        log::debug(kTarget, fmt::format("{} not built at start: {}", what, e.what()));
      }
      // The build read millions of rows: what it freed goes back to the system.
      release_free_memory();
    });
    std::lock_guard lock(builds_mutex);
    if (--builds_running == 0) builds_over.notify_all();
  });
}

// The start-up builds begin once the window shows its first screen: before it they would share the
// processor with the window's own start (on a million sales the login cards came 30-60 ms later beside
// them, at any priority short of idle, and an idle one could starve a command waiting for its build). The
// writeback of the day's first snapshot waits for it too (see db::hold_writeback). A window that never
// says so (no page, a page that failed) gets them this long after the start-up.
constexpr auto kFirstScreenLimit = std::chrono::seconds(3);

std::mutex deferred_mutex;
std::function<void()> deferred_builds;  // the start-up's builds until they begin

void defer_kept_totals(std::shared_ptr<db::Pool> pool) {
  {
    std::lock_guard lock(deferred_mutex);
    deferred_builds = [pool = std::move(pool)] {
      if (!pool->is_closed()) build_kept_totals(pool);
    };
  }
  auto limit = std::make_shared<asio::steady_timer>(runtime(), kFirstScreenLimit);
  limit->async_wait([limit](const std::error_code&) { (void)first_screen_shown(); });
}

// The claim of the file's log (with `restore_next`, see db::claim_write_ahead_log); a refusal while a
// pending restore waits behind the log says that the restore waits too.
bool claim_log(const std::string& db_path, bool restore_next, bool restore_waits) {
  try {
    return db::claim_write_ahead_log(db_path, restore_next);
  } catch (const AppError& e) {
    if (!restore_waits) throw;
    throw AppError::internal(
        fmt::format("{} {}", e.message(),
                    fmt::format(fmt::runtime(kRestoreHeldBackText), db::data_folder::pending_restore(db_path))));
  }
}

}  // namespace

void build_kept_totals(const std::shared_ptr<db::Pool>& pool) {
  build_in_background<inventory::StockBalance>(pool, "stock balance");
  build_in_background<catalog::SaleLineCounts>(pool, "sale-line counts");
}

bool first_screen_shown() {
  db::release_writeback();
  std::function<void()> builds;
  {
    std::lock_guard lock(deferred_mutex);
    builds.swap(deferred_builds);
  }
  if (!builds) return false;
  builds();
  return true;
}

void wait_for_kept_totals() {
  (void)first_screen_shown();
  std::unique_lock lock(builds_mutex);
  builds_over.wait(lock, [] { return builds_running == 0; });
}

std::string restore_failure_reason(const AppError& error) {
  // Parsed once; the catalog is the page's own file, so a broken one fails its build long before this.
  static const nlohmann::json catalog = nlohmann::json::parse(kRussianCatalog, nullptr, /*allow_exceptions=*/false);
  const nlohmann::json* node = &catalog;
  std::string_view rest = error.message();
  for (;;) {
    std::size_t dot = rest.find('.');
    auto it = node->find(std::string(rest.substr(0, dot)));  // end() on anything but an object
    if (it == node->end()) return error.display();
    node = &*it;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (!node->is_string()) return error.display();
  // As the page shows it: the back end's sentence naming the file or the table under the catalog's text.
  std::string text = node->get<std::string>();
  if (!error.detail().empty()) text += "\n" + error.detail();
  return text;
}

std::shared_ptr<db::Pool> startup_init(const std::string& db_path, cmd::AppHandle& app) {
  // Its long steps are said in the window while it waits.
  startup_progress::listen([&app](const std::optional<startup_progress::Step>& step) { app.startup_step(step); });
  struct StopListening {
    ~StopListening() { startup_progress::listen({}); }
  } stop_listening;
  // Before anything opens the file: opening it would replay a log that is not its own. A file that a
  // pending restore replaces is not worth the check in a copy: its log goes into the restore's archive of
  // it, and is checked only if the restore is not installed.
  const bool restoring = backup::pending_restore_beside(db_path);
  const bool log_left = claim_log(db_path, restoring, restoring);
  bool held_back = false;
  // A folder or database of an older build (or a looser umask) may be readable by every account, and a
  // killed backup leaves a temporary copy of the database's size; both are put right before anything runs.
  backup::make_data_files_private(db_path);
  backup::remove_snapshot_leftovers(db_path);
  // Before any pool of ours holds the file, so that it may be copied and replaced.
  try {
    backup::apply_pending_restore(db_path, log_left);
  } catch (const backup::RestoreHeldBack&) {
    // The log is checked on its own now, and refused with the restore's wait said.
    held_back = true;
  } catch (const AppError& e) {
    app.dialogs().show_message(std::string(kRestoreFailureTitle),
                               std::string(kRestoreFailureText) + restore_failure_reason(e), cmd::MessageKind::Warning,
                               nullptr);
  }
  if (log_left) claim_log(db_path, false, held_back);
  backup::refuse_emptied_database(db_path);
  auto pool = db::init_database(db_path);
  try {
    db::run_reported([&] { users::service::seed_default_owner(*pool); }, [](const AppError&) {});
  } catch (...) {
    pool->close();
    throw;
  }
  return pool;
}

void report_startup_failure(cmd::AppHandle& app, const AppError& error) {
  log::error(kTarget, "[FIX:startup] initialization failed", {{"error", error.display()}});
  app.dialogs().show_message(std::string(kStartupFailureTitle), std::string(kStartupFailureText) + error.display(),
                             cmd::MessageKind::Error, [&app] { app.exit(1); });
}

bool setup_hook(cmd::AppHandle& app, Dispatcher& dispatcher, const DataDirSources& sources) {
  return setup_hook(app, dispatcher, DataDirChoice::make(sources, kAppIdentifier));
}

bool setup_hook(cmd::AppHandle& app, Dispatcher& dispatcher, const DataDirChoice& data_dir) {
  std::string db_path;
  std::shared_ptr<db::Pool> pool;
  auto fail = [&app](const AppError& e) {
    report_startup_failure(app, e);
    return false;
  };
  if (!data_dir.dir) return fail(*data_dir.error);
  try {
    db::run_reported(
        [&] {
          const std::filesystem::path& dir = *data_dir.dir;
          create_data_dir(dir);
          db_path = (dir / "varno.db").string();
          (void)runtime();  // commands run on it; make it before the first one arrives
          pool = startup_init(db_path, app);
        },
        [&app](const AppError& e) { report_startup_failure(app, e); });
  } catch (const AppError&) {
    return false;
  } catch (const std::exception& e) {
    return fail(AppError::internal(e.what()));
  }
  log::info(kTarget, "AppState initialized");
  log::debug(kTarget, "App builder configured");
  auto state = std::make_shared<AppState>();
  state->db_path = db_path;
  state->pool = std::move(pool);
  // The daily backup check runs once now and then every hour, under the same lock as the commands; the
  // writeback of its copy waits meanwhile for the window's first screen (db::hold_writeback).
  db::hold_writeback(kFirstScreenLimit);
  backup::start_scheduled_auto_backup(state->db_path, state->pool, state->backup_lock);
  // Ready before anyone can have logged in, so that the first stock list and catalog after a PIN answer
  // from memory instead of reading millions of rows; begun once the window has drawn its first screen.
  defer_kept_totals(state->pool);
  dispatcher.manage_app_state(std::move(state));
  return true;
}

}  // namespace varno
