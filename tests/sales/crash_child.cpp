// Helper program of the crash test: sells the same small cart again and again through the real
// dispatcher and prints the id of every sale it was answered, one per line, until it is killed.
// Usage: sales_crash_child <db file> <user id> <shift id> <cash method id> <product id>...
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/command_table.h"
#include "cmd/dispatcher.h"
#include "cmd/session_state.h"
#include "core/log.h"
#include "db/init.h"
#include "db/wal_guard.h"

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  varno::log::set_line_writer([](std::string_view) {});
  auto state = std::make_shared<varno::AppState>();
  state->db_path = argv[1];
  varno::db::claim_write_ahead_log(argv[1]);  // as the program's start does
  state->pool = varno::db::init_database(argv[1]);
  auto session = std::make_shared<varno::cmd::SessionState>();
  session->set(std::string(argv[2]));
  varno::Dispatcher dispatcher(varno::command_registry());
  dispatcher.manage_session(session);
  dispatcher.manage_app_state(state);

  nlohmann::json lines = nlohmann::json::array();
  for (int i = 5; i < argc; ++i) lines.push_back({{"productId", argv[i]}, {"quantity", "1"}, {"pricePerUnit", "100"}});
  const std::string total = std::to_string(100 * (argc - 5));
  nlohmann::json args = {
      {"shiftId", argv[3]},
      {"lines", lines},
      {"payments", nlohmann::json::array({{{"paymentMethodId", argv[4]}, {"amount", total}, {"amountTendered", ""}}})},
      {"allowNegativeStock", true}};
  for (;;) {
    auto reply = dispatcher.call("create_sale", args);
    if (!reply.ok) {
      std::printf("ERR %s\n", reply.json.c_str());
      return 1;
    }
    std::printf("%s\n", nlohmann::json::parse(reply.json)["sale"]["id"].get<std::string>().c_str());
    std::fflush(stdout);
  }
}
