// The shell's side of cmd/app_handle.h: the platform layer implements these interfaces under its own names.
#pragma once

#include "cmd/app_handle.h"

namespace varno::platform {

using cmd::AppHandle;
using cmd::Dialogs;
using cmd::FileFilter;
using cmd::MessageKind;

}  // namespace varno::platform
