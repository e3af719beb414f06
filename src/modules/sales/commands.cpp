// Registers the sales module's commands with the dispatcher.
#include "modules/sales/commands.h"

#include "modules/sales/returns_handler.h"
#include "modules/sales/sales_handler.h"

namespace varno::sales {

void register_commands(cmd::Registry& registry) {
  registry.add("create_sale", cmd::kAppSession, &handler::create_sale);
  registry.add("get_sale_detail", cmd::kAppSession, &handler::get_sale_detail);
  registry.add("list_shift_sales", cmd::kAppSession, &handler::list_shift_sales);
  registry.add("cancel_sale", cmd::kAppSession, &handler::cancel_sale);
  handler::register_return_commands(registry);
}

}  // namespace varno::sales
