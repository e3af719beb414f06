// The page's framework operations and their refusal.
#include "platform/framework_ops.h"

#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/app_info.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/shell.h"

namespace varno::platform {

// Turns one named page request into a Reply of a success flag and a JSON text by comparing the
// name with a fixed chain of operations; the first match returns, and a name that matches none
// falls through to a logged refusal. The effects happen in the services handed in, and the
// listening, unlistening and handled branches share the one CloseRequests object. Operations with
// no value to give answer the JSON text null.
std::string json_text(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }

Reply answer_framework(const std::string& operation, const std::string& args_text, const FrameworkServices& services) {
  // With exceptions off, unreadable text gives a discarded value instead of a throw; it is not an
  // object, so number() then finds nothing.
  nlohmann::json args = nlohmann::json::parse(args_text, nullptr, false);
  auto number = [&](const char* key) -> std::optional<long> {
    if (!args.is_object() || !args.contains(key) || !args[key].is_number_integer()) return std::nullopt;
    return args[key].get<long>();
  };
  if (operation == "app.version") return {true, json_text(kAppVersion)};
  if (operation == "startup.status") return {true, services.startup_status()};
  if (operation == "startup.first_screen_shown") {
    if (services.first_screen_shown) services.first_screen_shown();
    return {true, "null"};
  }
  if (operation == "window.listen_close_requested") return {true, std::to_string(services.closes.listen())};
  if (operation == "window.unlisten_close_requested") {
    // A missing id, or one such as 1.5 or "3" in quotes, unlistens nothing, yet the answer is
    // still a success.
    if (auto id = number("id")) services.closes.unlisten(*id);
    return {true, "null"};
  }
  if (operation == "window.close_request_handled") {
    // The page is alive and decided; it keeps the window open.
    services.closes.handled();
    return {true, "null"};
  }
  if (operation == "window.close" || operation == "window.destroy") {
    services.close_window(operation == "window.destroy");
    return {true, "null"};
  }
  log::warn(kShellLogTarget, "[FIX:shell] framework operation refused", {{"operation", quoted_input(operation)}});
  return {false, json_text(fmt::format("framework operation `{}` is not allowed", quoted_input(operation)))};
}

}  // namespace varno::platform
