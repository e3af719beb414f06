// Dispatcher implementation.
#include "cmd/dispatcher.h"

#include <chrono>
#include <future>

#include <fmt/format.h>
#include <asio/post.hpp>

#include "core/app_error.h"
#include "core/runtime.h"
#include "core/text.h"
#include "db/error.h"

namespace varno {

std::string command_not_found_text(std::string_view name) {
  return fmt::format("Command {} not found", quoted_input(name));
}

namespace {
// A command that ran this long gives the heap's free pages back afterwards.
constexpr std::chrono::milliseconds kLongCommand{100};

// A text as a JSON string; never throws (a byte that is not UTF-8 becomes U+FFFD).
std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// What the JSON library says went wrong, without its "[json.exception.…] " tag: answers speak for this
// program, not for the library inside it.
std::string json_failure_text(const nlohmann::json::exception& e) {
  std::string_view text = e.what();
  if (text.starts_with("[json.exception.")) {
    auto end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

std::string state_not_managed(std::string_view field, std::string_view command) {
  return fmt::format("state not managed for field `{}` on command `{}`", field, command);
}

// A refusal keeps its text whatever bytes it quotes: each one that is not UTF-8 is shown as U+FFFD.
Reply reject_error(const AppError& e) {
  try {
    return {false, e.to_json().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
  } catch (const nlohmann::json::exception& w) {
    return {false, json_string(json_failure_text(w))};
  }
}
}  // namespace

Dispatcher::Dispatcher(const cmd::Registry& registry) : registry_(registry) {}

void Dispatcher::manage_session(std::shared_ptr<cmd::SessionState> session) {
  std::lock_guard lk(mu_);
  if (!session_) session_ = std::move(session);
}

bool Dispatcher::manage_app_state(std::shared_ptr<AppState> state) {
  std::lock_guard lk(mu_);
  if (app_) return false;
  app_ = std::move(state);
  return true;
}

void Dispatcher::set_app_handle(cmd::AppHandle* handle) {
  std::lock_guard lk(mu_);
  handle_ = handle;
}

std::shared_ptr<AppState> Dispatcher::app_state() const {
  std::lock_guard lk(mu_);
  return app_;
}

std::shared_ptr<cmd::SessionState> Dispatcher::session() const {
  std::lock_guard lk(mu_);
  return session_;
}

Reply Dispatcher::run(const cmd::Command& command, const cmd::Payload& payload) {
  std::shared_ptr<AppState> app;
  std::shared_ptr<cmd::SessionState> session;
  cmd::AppHandle* handle;
  {
    std::lock_guard lk(mu_);
    app = app_;
    session = session_;
    handle = handle_;
  }
  cmd::Context ctx{command.name, handle, app.get(), session.get()};
  // A shell without a window (the scripted tools) registers no handle: its commands are refused like any
  // other missing state rather than reaching a null handle.
  if ((command.needs & cmd::kHandle) && !handle)
    return {false, json_string(state_not_managed("app_handle", command.name))};
  if ((command.needs & cmd::kApp) && !app) return {false, json_string(state_not_managed("state", command.name))};
  if ((command.needs & cmd::kSession) && !session)
    return {false, json_string(state_not_managed("session", command.name))};
  try {
    cmd::Args args(command.name, payload);
    cmd::Result result = command.handler(ctx, args);
    try {
      return {true, std::move(result).dump()};
    } catch (const nlohmann::json::exception& w) {
      return {false, json_string(json_failure_text(w))};
    }
  } catch (const cmd::ArgError& e) {
    return {false, json_string(e.what())};
  } catch (const AppError& e) {
    return reject_error(e);
  } catch (const db::DbError& e) {
    return reject_error(db::from_db_error(e));
  } catch (const nlohmann::json::exception& e) {
    return reject_error(AppError::internal(json_failure_text(e)));
  } catch (const std::exception& e) {
    // Our own invariant broke: answer it rather than leave the call hanging.
    return reject_error(AppError::internal(e.what()));
  }
}

bool Dispatcher::invoke(std::string name, cmd::Payload payload, ReplyFn reply) {
  const cmd::Command* command = registry_.find(name);
  if (!command) return false;
  asio::post(runtime(), [this, command, payload = std::move(payload), reply = std::move(reply)]() mutable {
    const auto start = std::chrono::steady_clock::now();
    reply(run(*command, payload));
    // A command this long (a report, a backup, a large list) has freed tens of megabytes of working memory
    // by now; it goes back to the system rather than staying resident until the next one. A few
    // milliseconds on this pool thread, after the answer has gone.
    if (std::chrono::steady_clock::now() - start >= kLongCommand) release_free_memory();
  });
  return true;
}

Reply Dispatcher::call_payload(std::string_view name, cmd::Payload payload) {
  auto done = std::make_shared<std::promise<Reply>>();
  auto fut = done->get_future();
  if (!invoke(std::string(name), std::move(payload), [done](Reply r) { done->set_value(std::move(r)); }))
    return {false, json_string(command_not_found_text(name))};
  return fut.get();
}

Reply Dispatcher::call(std::string_view name, const nlohmann::json& args) {
  return call_payload(name, cmd::Payload::from_json(args));
}

}  // namespace varno
