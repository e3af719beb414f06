// What run() hands the desktop shell: whether automation is on, the setup hook to run once the main window
// exists, and the command entry. GTK-free, so the back end never depends on the window.
#pragma once

#include <functional>
#include <string>

#include "core/args.h"
#include "lib/dispatcher.h"
#include "platform/app_handle.h"

namespace varno {

struct ShellOptions {
  bool automation = false;  // "--automation": let WebKitWebDriver drive the window
  // Runs once on the main thread after the main window was created; may block while start-up runs.
  std::function<void(platform::AppHandle&)> setup;
  // A command call from the page. Answers false when the name is unknown (reply then not called; the shell
  // rejects the call with command_not_found_text). Otherwise `reply` is called exactly once, on any thread.
  std::function<bool(std::string name, cmd::Payload payload, ReplyFn reply)> invoke;
};

// Builds the window, runs the event loop, answers the process exit code.
using ShellRunner = std::function<int(int argc, char** argv, ShellOptions options)>;

}  // namespace varno
