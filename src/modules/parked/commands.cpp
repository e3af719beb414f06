// Registers the parked carts module's commands with the dispatcher.
#include "modules/parked/commands.h"

#include "modules/parked/handler.h"

namespace varno::parked {

void register_commands(cmd::Registry& registry) {
  registry.add("park_sale", cmd::kAppSession, &handler::park_sale);
  registry.add("list_parked_sales", cmd::kAppSession, &handler::list_parked_sales);
  registry.add("get_parked_sale", cmd::kAppSession, &handler::get_parked_sale);
  registry.add("delete_parked_sale", cmd::kAppSession, &handler::delete_parked_sale);
}

}  // namespace varno::parked
