// The system's print spooler: CUPS, at the server libcups is configured for (CUPS_SERVER, client.conf),
// read afresh on every call. It keeps nothing between calls and does not log.
#pragma once

#include "modules/print/spooler.h"

namespace varno::platform {

print::Spooler& cups_spooler();

}  // namespace varno::platform
