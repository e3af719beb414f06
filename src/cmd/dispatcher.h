// The command dispatcher: exact name match, one task per call on the runtime, states checked, arguments
// read, the answer written once as JSON (result, AppError object, or a plain error text).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "cmd/command.h"

namespace varno {

// ok: resolve the call with `json` (the result's JSON text). !ok: reject it with `json`, the JSON text of
// the error value: an {"message","type"} object or a JSON string.
struct Reply {
  bool ok;
  std::string json;
};
using ReplyFn = std::function<void(Reply)>;

// "Command {} not found": what the shell answers when invoke() gives false.
std::string command_not_found_text(std::string_view name);

class Dispatcher {
 public:
  explicit Dispatcher(const cmd::Registry& registry);

  void manage_session(std::shared_ptr<cmd::SessionState> session);
  // Registers AppState once; a second registration is dropped (answers false).
  bool manage_app_state(std::shared_ptr<AppState> state);
  void set_app_handle(cmd::AppHandle* handle);
  std::shared_ptr<AppState> app_state() const;
  std::shared_ptr<cmd::SessionState> session() const;

  // Matches the name; on a match starts the task and answers true at once. On no match answers false and
  // leaves `reply` uncalled.
  bool invoke(std::string name, cmd::Payload payload, ReplyFn reply);

  // Blocking convenience for tests and tools: invoke and wait; an unknown name answers the not-found text.
  Reply call(std::string_view name, const nlohmann::json& args = nlohmann::json::object());
  Reply call_payload(std::string_view name, cmd::Payload payload);

  // The task body, run on the calling thread (used by invoke's task).
  Reply run(const cmd::Command& command, const cmd::Payload& payload);

 private:
  const cmd::Registry& registry_;
  mutable std::mutex mu_;
  std::shared_ptr<AppState> app_;
  std::shared_ptr<cmd::SessionState> session_;
  cmd::AppHandle* handle_ = nullptr;
};

}  // namespace varno
