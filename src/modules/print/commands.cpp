// Registers the print module's commands with the dispatcher.
#include "modules/print/commands.h"

#include "modules/print/handler.h"

namespace varno::print {

void register_commands(cmd::Registry& registry) {
  registry.add("list_printers", cmd::kAppSession, &handler::list_printers);
  registry.add("print_escpos_receipt", cmd::kAppSession, &handler::print_escpos_receipt);
}

}  // namespace varno::print
