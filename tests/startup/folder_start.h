// The fixture of the start-up tests that start the program on its data folder again and again: the folder
// under a temporary root, a start through the setup hook, its end as the window's closing ends it, and the
// fixed part of the failure dialog that comes before a refused start's reason.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "startup/startup_support.h"
#include "support/fixture.h"

namespace varno::test {

inline constexpr std::string_view kStartFailedDialog =
    "Не удалось открыть Varno.\nПроверьте доступ к папке данных и свободное место на диске.\n\nInternal error: ";

class FolderStart : public ::testing::Test {
 protected:
  std::filesystem::path dir() const { return tmp_ / "xdg" / "data" / "kz.varno.pos"; }
  std::string db() const { return (dir() / "varno.db").string(); }

  // One start; answers its AppState (pool still open) or null.
  std::shared_ptr<AppState> start(ScriptedApp& app) { return start_under(tmp_.path(), app); }
  // Ends a start's hourly backup task (after the check it may be in) and closes its pool, as the program
  // does when its window closes.
  static void stop(const std::shared_ptr<AppState>& state) {
    std::unique_lock held(*state->backup_lock);
    state->pool->close_and_wait();
  }

  TempDir tmp_;
};

}  // namespace varno::test
