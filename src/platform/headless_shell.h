// A ShellRunner without a window, for builds without the GUI: runs the setup hook with an AppHandle whose
// message dialogs go to standard error and close at once, whose file dialogs are cancelled, and answers
// the exit code the start asked for (0 when it asked for none).
#pragma once

#include "platform/shell_options.h"

namespace varno {

int run_headless(int argc, char** argv, ShellOptions options);

}  // namespace varno
