// What the program's own arguments ask: run the window, print the help or the versions, or refuse an
// argument it does not know. Read after the desktop toolkit has taken its own options (--display, --class,
// --name …) out of the list; reads nothing but the list, so it opens no window, database or folder.
#pragma once

#include <string>
#include <string_view>

namespace varno {

struct CommandLine {
  enum class Action { Run, Help, Version, Unknown };
  Action action = Action::Run;
  bool automation = false;  // "--automation": let WebKitWebDriver drive the window
  std::string unknown;      // the first argument not understood (Action::Unknown)
};

// "-h" or "--help" anywhere wins, then the first argument not understood, then "--version".
CommandLine read_command_line(int argc, char** argv);

// The help text, ended by a newline.
std::string usage_text();

// The versions: the application's (the one the login screen shows), the program file's record and the
// build's revision, on one line ended by a newline.
std::string version_text();

}  // namespace varno
