// Helper program of the login race test: one process that tries a user's PIN a number of times through the
// real dispatcher, at a fixed clock, and prints one line per answer: "wrong" for a PIN that was compared
// and refused, "locked" for an attempt refused by the lockout, the answer itself for anything else. It
// prints "ready" once its database is open, waits for a byte on stdin and prints "started" before its first
// attempt, so the test can start every process's attempts at once.
// Usage: users_login_child <db file> <user id> <pin> <attempts> <unix seconds>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/command_table.h"
#include "cmd/dispatcher.h"
#include "cmd/session_state.h"
#include "core/log.h"
#include "core/time.h"
#include "db/init.h"

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  varno::log::set_line_writer([](std::string_view) {});
  const std::int64_t now = std::stoll(argv[5]);
  varno::timeutil::set_clock_for_tests([now] { return now; });
  auto state = std::make_shared<varno::AppState>();
  state->db_path = argv[1];
  state->pool = varno::db::init_database(argv[1]);
  varno::Dispatcher dispatcher(varno::command_registry());
  dispatcher.manage_session(std::make_shared<varno::cmd::SessionState>());
  dispatcher.manage_app_state(state);

  std::printf("ready\n");
  std::fflush(stdout);
  char go = 0;
  if (read(STDIN_FILENO, &go, 1) != 1) return 3;
  std::printf("started\n");
  std::fflush(stdout);
  const nlohmann::json args = {{"userId", argv[2]}, {"pin", argv[3]}};
  for (int i = std::stoi(argv[4]); i > 0; --i) {
    auto reply = dispatcher.call("authenticate", args);
    std::string message;
    if (!reply.ok) message = nlohmann::json::parse(reply.json).value("message", "");
    if (message == "Неверный PIN-код")
      std::printf("wrong\n");
    else if (message.rfind("TOO_MANY_ATTEMPTS:", 0) == 0)
      std::printf("locked\n");
    else
      std::printf("%s\n", reply.json.c_str());
  }
  state->pool->close();
  return 0;
}
