// varno_cmd: feeds JSON lines {"cmd":…,"args":…} through the real dispatcher against a database file and
// prints one answer line for each request line ({"ok":true,"value":…} or {"ok":false,"error":…}), the value
// or error being the dispatcher's JSON text as it wrote it. For tests and benchmarks that drive commands
// without the window. Every line that is not blank gets an answer, whatever it holds; the tool itself ends
// with 0 once its input ends. The session starts empty, as in the program: log in with "authenticate" like
// the page would. There is no window, so the commands that need it answer that its state is missing.
#include <iostream>
#include <string>
#include <string_view>

#include "app/command_table.h"
#include "cmd/dispatcher.h"
#include "cmd/session_state.h"
#include "core/log.h"
#include "core/runtime.h"
#include "db/init.h"

namespace {

using varno::Reply;
using varno::cmd::Payload;

// Never throws: a byte that is not UTF-8 becomes U+FFFD.
std::string json_text(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reply bad_line(std::string_view why) {
  return {false, json_text(std::string("bad request line: ") + std::string(why))};
}

Reply answer(varno::Dispatcher& d, const std::string& line) {
  Payload request;
  try {
    request = varno::cmd::parse_payload(line);
  } catch (const varno::cmd::PayloadError& e) {
    return bad_line(e.what());
  }
  auto& value = request.value;
  auto name = value.is_object() ? value.find("cmd") : value.end();
  if (name == value.end() || !name->is_string())
    return bad_line("a request is an object with the command's name in \"cmd\"");
  auto args = value.find("args");
  // Moved, not copied: the repeated keys noted by the parse belong to these very objects.
  Payload payload = Payload::from_json(args == value.end() ? nlohmann::json::object() : std::move(*args));
  payload.repeated = request.repeated;
  return d.call_payload(name->get<std::string>(), std::move(payload));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: varno_cmd DATABASE_FILE < commands.jsonl\n";
    return 2;
  }
  varno::ignore_file_size_signal();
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
  d.manage_session(std::make_shared<varno::cmd::SessionState>());
  d.manage_app_state(state);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Reply reply;
    try {
      reply = answer(d, line);
    } catch (const std::exception& e) {
      reply = bad_line(e.what());
    }
    std::cout << (reply.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)") << reply.json << "}" << std::endl;
  }
  state->pool->close();
  return 0;
}
