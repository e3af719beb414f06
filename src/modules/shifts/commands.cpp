// Registers the shifts module's commands with the dispatcher.
#include "modules/shifts/commands.h"

#include "modules/shifts/handler.h"

namespace varno::shifts {

void register_commands(cmd::Registry& registry) {
  registry.add("open_shift", cmd::kAppSession, &handler::open_shift);
  registry.add("get_current_shift", cmd::kAppSession, &handler::get_current_shift);
  registry.add("close_shift", cmd::kAppSession, &handler::close_shift);
}

}  // namespace varno::shifts
