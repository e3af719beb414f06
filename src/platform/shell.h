// The desktop shell: one GTK window "main" holding a WebKitGTK view that shows the front end from the
// compiled asset table and carries the page's command calls to the dispatcher. A ShellRunner for run().
#pragma once

#include <string_view>

#include "platform/shell_options.h"

namespace varno::platform {

// The log target of the window's shell and of everything it is made of.
inline constexpr std::string_view kShellLogTarget = "varno_platform::shell";

// Creates the window, runs the setup hook once it exists, runs the event loop until the window is gone or
// the program asked to end; answers the exit code. Re-executes the program when a restart was asked.
int run_shell(int argc, char** argv, ShellOptions options);

// GTK's own options (--display, --class, --name, --gtk-module …) out of argv, as gtk_init would take them,
// without opening the display: the program reads what is left.
void take_toolkit_options(int& argc, char**& argv);

}  // namespace varno::platform
