// What run() hands the desktop shell: whether automation is on, the setup hook to run once the main window
// exists, the data folder it chose and the command entry. GTK-free, so the back end never depends on the
// window.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cmd/args.h"
#include "cmd/dispatcher.h"
#include "platform/app_handle.h"

namespace varno {

struct ShellOptions {
  bool automation = false;  // "--automation": let WebKitWebDriver drive the window
  // The program's arguments as it was started, argv[0] first and the toolkit's options in: a restart
  // starts it again with them.
  std::vector<std::string> arguments;
  // The data folder run() chose, where the web view keeps the page's data; nullopt when none could be
  // had, with the reason in data_dir_error (the setup hook reports that failure).
  std::optional<std::filesystem::path> data_dir;
  std::string data_dir_error;
  // Runs once on the main thread after the main window was created; may block while start-up runs.
  std::function<void(platform::AppHandle&)> setup;
  // The page has drawn its first screen (the "startup.first_screen_shown" operation); the start-up's
  // background work waits for it. Called on the main thread, possibly more than once.
  std::function<void()> first_screen_shown;
  // A command call from the page. Answers false when the name is unknown (reply then not called; the shell
  // rejects the call with command_not_found_text). Otherwise `reply` is called exactly once, on any thread.
  std::function<bool(std::string name, cmd::Payload payload, ReplyFn reply)> invoke;
};

// Builds the window, runs the event loop, answers the process exit code.
using ShellRunner = std::function<int(int argc, char** argv, ShellOptions options)>;

// Takes the desktop toolkit's own options out of argv (and argc) without opening a display.
using ToolkitOptions = std::function<void(int& argc, char**& argv)>;

}  // namespace varno
