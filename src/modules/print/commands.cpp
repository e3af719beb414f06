// Registers the print module's commands with the dispatcher; keys are read in the registry's order.
#include "modules/print/commands.h"

#include "modules/print/handler.h"

namespace varno::print {

void register_commands(cmd::Registry& registry, Spooler& spooler, FontSource& fonts) {
  registry.add("list_printers", cmd::kAppSession,
               [&spooler](const cmd::Context& ctx, const cmd::Args&) { return handler::list_printers(ctx, spooler); });
  registry.add("print_escpos_receipt", cmd::kAppSession,
               [&spooler, &fonts](const cmd::Context& ctx, const cmd::Args& a) {
                 auto port = a.text("port");
                 auto paper_width = a.opt_u8("paperWidth");
                 auto detail = a.get<sales::SaleDetail>("detail", &sales::SaleDetail::from_json);
                 return handler::print_escpos_receipt(ctx, port, paper_width, detail, spooler, fonts);
               });
}

}  // namespace varno::print
