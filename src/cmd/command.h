// What a command is: its name, the states it receives, and a handler that reads its arguments and answers a
// JSON value (cmd/result.h) or throws AppError. Modules add their commands to a Registry; the dispatcher runs them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/app_handle.h"
#include "cmd/args.h"
#include "cmd/result.h"
#include "cmd/session_state.h"
#include "cmd/state.h"

namespace varno::cmd {

// States a command receives, checked in this order before any payload key is read.
enum Needs : unsigned { kNone = 0, kHandle = 1u, kApp = 2u, kSession = 4u, kAppSession = kApp | kSession };

struct Context {
  std::string_view command;
  AppHandle* handle = nullptr;
  AppState* app = nullptr;
  SessionState* session = nullptr;

  AppState& state() const { return *app; }
  db::Pool& pool() const { return *app->pool; }
  SessionState& sess() const { return *session; }
  AppHandle& app_handle() const { return *handle; }
};

using Handler = std::function<Result(const Context&, const Args&)>;

struct Command {
  std::string name;
  unsigned needs;
  Handler handler;
};

class Registry {
 public:
  void add(std::string name, unsigned needs, Handler handler) {
    index_.emplace(name, commands_.size());
    commands_.push_back({std::move(name), needs, std::move(handler)});
  }
  // Exact, byte-for-byte match.
  const Command* find(std::string_view name) const {
    auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &commands_[it->second];
  }
  const std::vector<Command>& commands() const { return commands_; }

 private:
  std::vector<Command> commands_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace varno::cmd
