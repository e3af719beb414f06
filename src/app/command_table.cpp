// The table of every command the front end can call, filled by the modules in subsystem order.
#include "app/command_table.h"
#include "modules/backup/commands.h"
#include "modules/catalog/commands.h"
#include "modules/demo/commands.h"
#include "modules/inventory/commands.h"
#include "modules/parked/commands.h"
#include "modules/permissions/commands.h"
#include "modules/print/commands.h"
#include "modules/reports/commands.h"
#include "modules/sales/commands.h"
#include "modules/settings/commands.h"
#include "modules/shifts/commands.h"
#include "modules/users/commands.h"
#include "platform/cups_spooler.h"
#include "platform/system_fonts.h"

namespace varno {

// Builds the command registry on the first call and returns the same object on each later one. The
// local static is initialised once even if several threads arrive together, so no module registers
// twice. The registry is const once the lambda has returned it, so a new module's commands have to
// be added inside the lambda.
const cmd::Registry& command_registry() {
  static const cmd::Registry registry = [] {
    cmd::Registry r;
    users::register_commands(r);
    permissions::register_commands(r);
    catalog::register_commands(r);
    demo::register_commands(r);
    inventory::register_commands(r);
    shifts::register_commands(r);
    sales::register_commands(r);
    parked::register_commands(r);
    reports::register_commands(r);
    settings::register_commands(r);
    // Printing is handed its spooler and fonts here, which keeps the choice of platform services
    // in this table.
    print::register_commands(r, platform::cups_spooler(), platform::system_fonts());
    backup::register_commands(r);
    return r;
  }();
  return registry;
}

}  // namespace varno
