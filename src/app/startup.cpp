// The setup hook, the start-up block and the start-up failure dialog.
#include "app/startup.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/ru_catalog.h"
#include "core/app_info.h"
#include "core/log.h"
#include "core/runtime.h"
#include "db/error.h"
#include "db/init.h"
#include "db/wal_guard.h"
#include "modules/backup/data_files.h"
#include "modules/backup/emptied.h"
#include "modules/backup/restore_at_start.h"
#include "modules/backup/scheduled.h"
#include "modules/users/service.h"

namespace varno {

namespace {
constexpr const char* kTarget = "varno_lib";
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
  return node->is_string() ? node->get<std::string>() : error.display();
}

std::shared_ptr<db::Pool> startup_init(const std::string& db_path, cmd::AppHandle& app) {
  // Before anything opens the file: opening it would replay a log that is not its own.
  db::claim_write_ahead_log(db_path);
  // A folder or database of an older build (or a looser umask) may be readable by every account, and a
  // killed backup leaves a temporary copy of the database's size; both are put right before anything runs.
  backup::make_data_files_private(db_path);
  backup::remove_snapshot_leftovers(db_path);
  // Before any pool of ours holds the file, so that it may be copied and replaced.
  try {
    backup::apply_pending_restore(db_path);
  } catch (const AppError& e) {
    app.dialogs().show_message(std::string(kRestoreFailureTitle),
                               std::string(kRestoreFailureText) + restore_failure_reason(e), cmd::MessageKind::Warning,
                               nullptr);
  }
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
  // The daily backup check runs once now and then every hour, under the same lock as the commands.
  backup::start_scheduled_auto_backup(state->db_path, state->pool, state->backup_lock);
  dispatcher.manage_app_state(std::move(state));
  return true;
}

}  // namespace varno
