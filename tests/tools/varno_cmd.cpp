// varno_cmd: feeds JSON lines {"cmd":…,"args":…} through the real dispatcher against a database file and
// prints one answer line each ({"ok":true,"value":…} or {"ok":false,"error":…}). For tests and benchmarks
// that drive commands without the window. The session starts empty, as in the program: log in with
// "authenticate" like the page would.
#include <iostream>
#include <string>

#include "app/command_table.h"
#include "cmd/dispatcher.h"
#include "core/log.h"
#include "db/init.h"
#include "modules/users/session/session_state.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: varno_cmd DATABASE_FILE < commands.jsonl\n";
    return 2;
  }
  varno::log::init_from_env();
  auto state = std::make_shared<varno::AppState>();
  state->db_path = argv[1];
  try {
    state->pool = varno::db::init_database(argv[1]);
  } catch (const varno::AppError& e) {
    std::cerr << e.display() << "\n";
    return 1;
  }
  varno::Dispatcher d(varno::command_registry());
  d.manage_session(std::make_shared<varno::users::SessionState>());
  d.manage_app_state(state);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    nlohmann::json out;
    try {
      auto req = varno::cmd::parse_payload(line);
      // Moved, not copied: the repeated keys noted by the parse belong to these very objects.
      auto args = varno::cmd::Payload::from_json(req.value.contains("args") ? std::move(req.value["args"])
                                                                            : nlohmann::json::object());
      args.repeated = req.repeated;
      auto reply = d.call_payload(req.value.at("cmd").get<std::string>(), std::move(args));
      out = {{"ok", reply.ok}, {reply.ok ? "value" : "error", nlohmann::json::parse(reply.json)}};
    } catch (const std::exception& e) {
      out = {{"ok", false}, {"error", std::string("bad request line: ") + e.what()}};
    }
    std::cout << out.dump() << std::endl;
  }
  state->pool->close();
  return 0;
}
