// The program entry's body: logging, the session state, the dispatcher, then the shell (window and event
// loop) with the setup hook. Answers the process exit code.
#pragma once

#include "platform/shell_options.h"

namespace varno {

int run(int argc, char** argv, const ShellRunner& shell);

}  // namespace varno
