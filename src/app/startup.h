// From a chosen data folder to a ready AppState: the setup hook that the shell runs once its window exists,
// the start-up block it runs (pending restore, database, default owner), and the start-up failure dialog.
// Runs no window itself; the shell and tests hand it an AppHandle.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/data_dir.h"
#include "cmd/app_handle.h"
#include "cmd/dispatcher.h"
#include "core/app_error.h"
#include "db/pool.h"

namespace varno {

inline constexpr std::string_view kStartupFailureTitle = "Varno — ошибка запуска";
inline constexpr std::string_view kStartupFailureText =
    "Не удалось открыть Varno.\nПроверьте доступ к папке данных и свободное место на диске.\n\n";
inline constexpr std::string_view kRestoreFailureTitle = "Varno — восстановление";
inline constexpr std::string_view kRestoreFailureText = "Восстановление не выполнено. Существующая база сохранена.\n\n";
// Added to a refused log's sentence when a pending restore waits behind it ({} is the pending file).
inline constexpr std::string_view kRestoreHeldBackText =
    "Поэтому назначенное восстановление из резервной копии не выполнено: файл {} оставлен на месте, и Varno "
    "установит его при следующем запуске, который откроет базу.";

// The reason a failed restore's warning box gives: for an error whose message is a key of the page's
// catalogs ("backup.database_busy"), the page's Russian text of it, the language of the box's own words,
// and under it the error's detail when it has one; for any other error its display form.
std::string restore_failure_reason(const AppError& error);

// Refuses a write-ahead log that is not the file's own, makes the data folder's own files private and
// removes the snapshots a killed run left, installs or sets aside a pending restore (a failure there only
// shows a warning and the start goes on), refuses an emptied file with backups beside it, opens and
// migrates the database, seeds the default owner. Answers the pool; throws AppError.
std::shared_ptr<db::Pool> startup_init(const std::string& db_path, cmd::AppHandle& app);

// Starts building, on threads of their own at a low priority, what the commands keep in memory of the file
// (the stock balance, the sale-line counts), and answers at once. A command that needs one meanwhile waits
// for its build.
void build_kept_totals(const std::shared_ptr<db::Pool>& pool);
// The window has drawn its first screen: the start-up's builds, which setup_hook keeps back until then (or
// for a few seconds at most), begin now, and the file's writeback held as long goes on. Answers whether
// there were builds waiting (none before setup_hook, nor after the first call or the time limit).
bool first_screen_shown();
// Begins the builds a start keeps back, then waits until every build started so far is over: for a process
// that runs several starts one after another (the tests), whose builds would otherwise still log into the
// next one.
void wait_for_kept_totals();

// Logs the failure and shows the error dialog; closing it ends the program with exit code 1.
void report_startup_failure(cmd::AppHandle& app, const AppError& error);

// Creates the chosen data folder, runs startup_init until it ends, then registers AppState with the
// dispatcher, or reports the failure (a folder that could not be chosen included) and registers nothing.
// Answers whether the start succeeded; never throws.
bool setup_hook(cmd::AppHandle& app, Dispatcher& dispatcher, const DataDirChoice& data_dir);
// The same, choosing the folder from `sources` first.
bool setup_hook(cmd::AppHandle& app, Dispatcher& dispatcher, const DataDirSources& sources);

}  // namespace varno
