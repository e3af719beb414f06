// The program entry's body: logging, the session state, the dispatcher, then the shell (window and event
// loop) with the setup hook. Answers the process exit code.
#pragma once

#include "platform/shell_options.h"

namespace varno {

// `toolkit` (if any) first takes the desktop toolkit's own options out of the arguments; what is left is the
// program's own: "--help" and "--version" print and answer 0, an argument not understood prints the help
// to standard error and answers 2, each before anything else is opened.
int run(int argc, char** argv, const ShellRunner& shell, const ToolkitOptions& toolkit = {});

}  // namespace varno
