// Helper program of the power-cut test: starts the program through its setup hook on the data folder under
// <root> (as $XDG_DATA_HOME=<root>/xdg/data), logs in the owner <user id>, runs the daily rule once and
// prints "backed up" (or the refusal), then waits to be killed: the power cut.
// Usage: startup_power_cut_child <root> <user id>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/command_table.h"
#include "app/startup.h"
#include "cmd/dispatcher.h"
#include "cmd/session_state.h"
#include "core/log.h"
#include "support/fixture.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  varno::log::set_line_writer([](std::string_view) {});
  const std::filesystem::path root = argv[1];
  varno::test::ScriptedApp app;
  varno::Dispatcher dispatcher(varno::command_registry());
  auto session = std::make_shared<varno::cmd::SessionState>();
  dispatcher.manage_session(session);
  dispatcher.set_app_handle(&app);
  if (!varno::setup_hook(app, dispatcher,
                         varno::DataDirSources{(root / "xdg" / "data").string(), (root / "home").string()})) {
    std::puts("start failed");
    return 1;
  }
  session->set(std::string(argv[2]));
  const varno::Reply reply = dispatcher.call("auto_backup", nlohmann::json::object());
  std::puts(reply.ok ? "backed up" : reply.json.c_str());
  std::fflush(stdout);
  for (;;) ::pause();
}
