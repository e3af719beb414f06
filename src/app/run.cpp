// run(): installs logging, announces the start, builds the states and the dispatcher, and hands them to
// the shell together with the setup hook.
#include "app/run.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/command_line.h"
#include "app/command_table.h"
#include "app/startup.h"
#include "core/app_info.h"
#include "core/log.h"

namespace varno {

int run(int argc, char** argv, const ShellRunner& shell, const ToolkitOptions& toolkit) {
  // A restart runs the program again with what it was given, the toolkit's options included.
  std::vector<std::string> arguments(argv, argv + argc);
  if (toolkit) toolkit(argc, argv);
  const CommandLine line = read_command_line(argc, argv);
  switch (line.action) {
    case CommandLine::Action::Help: fmt::print("{}", usage_text()); return 0;
    case CommandLine::Action::Version: fmt::print("{}", version_text()); return 0;
    case CommandLine::Action::Unknown:
      fmt::print(stderr, "Unknown option: {}\n\n{}", line.unknown, usage_text());
      return 2;
    case CommandLine::Action::Run: break;
  }
  log::init_from_env();
  log::info("varno_lib", "Starting Varno v0.1.0");

  // Shared with every reply in flight, so a command that finishes after the shell has returned still
  // finds its dispatcher.
  auto dispatcher = std::make_shared<Dispatcher>(command_registry());
  dispatcher->manage_session(std::make_shared<cmd::SessionState>());

  // Chosen once: the web view keeps the page's data in it, the start-up puts the database there.
  auto data_dir =
      std::make_shared<const DataDirChoice>(DataDirChoice::make(DataDirSources::from_environment(), kAppIdentifier));
  auto failed = std::make_shared<std::atomic<bool>>(false);
  ShellOptions options;
  options.automation = line.automation;
  options.arguments = std::move(arguments);
  options.data_dir = data_dir->dir;
  if (data_dir->error) options.data_dir_error = data_dir->error->display();
  options.setup = [dispatcher, failed, data_dir](cmd::AppHandle& app) {
    dispatcher->set_app_handle(&app);
    if (!setup_hook(app, *dispatcher, *data_dir)) failed->store(true);
  };
  options.first_screen_shown = [] { (void)first_screen_shown(); };
  options.invoke = [dispatcher](std::string name, cmd::Payload payload, ReplyFn reply) {
    return dispatcher->invoke(std::move(name), std::move(payload),
                              [dispatcher, reply = std::move(reply)](Reply r) { reply(std::move(r)); });
  };
  int code = shell(argc, argv, std::move(options));
  // The window is gone: end the hourly backup task before run() returns, after any check it is in the
  // middle of. A scheduled restore has closed the pool already and keeps the lock until the process ends.
  if (auto state = dispatcher->app_state(); state && !state->pool->is_closed()) {
    std::unique_lock held(*state->backup_lock);
    state->pool->close();
  }
  // A failed start ends with 1 even when the window was closed before the error dialog.
  return (failed->load() && code == 0) ? 1 : code;
}

}  // namespace varno
