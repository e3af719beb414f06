// Registers the settings module's commands with the dispatcher.
#include "modules/settings/commands.h"

#include "modules/settings/handler.h"

namespace varno::settings {

void register_commands(cmd::Registry& registry) {
  registry.add("get_store_settings", cmd::kAppSession, &handler::get_store_settings);
  registry.add("update_store_settings", cmd::kAppSession, &handler::update_store_settings);
  registry.add("get_pos_settings", cmd::kAppSession, &handler::get_pos_settings);
  registry.add("update_pos_settings", cmd::kAppSession, &handler::update_pos_settings);
}

}  // namespace varno::settings
