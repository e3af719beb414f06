// The session state under the users module's name for it; the type belongs to the command layer, which
// hands it to the commands (cmd/session_state.h).
#pragma once

#include "cmd/session_state.h"

namespace varno::users {

using SessionState = cmd::SessionState;

}  // namespace varno::users
