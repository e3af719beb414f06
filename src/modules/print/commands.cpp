// Registers the print module's commands with the dispatcher.
#include "modules/print/commands.h"

#include "modules/print/handler.h"

namespace varno::print {

void register_commands(cmd::Registry& registry, Spooler& spooler, FontSource& fonts) {
  registry.add("list_printers", cmd::kAppSession,
               [&spooler](const cmd::Context& ctx, const cmd::Args&) { return handler::list_printers(ctx, spooler); });
  registry.add("print_escpos_receipt", cmd::kAppSession,
               [&spooler, &fonts](const cmd::Context& ctx, const cmd::Args& args) {
                 return handler::print_escpos_receipt(ctx, args, spooler, fonts);
               });
}

}  // namespace varno::print
