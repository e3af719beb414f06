// The shell's own operations that the page calls through the bridge ("framework" calls): only what the
// front end uses is offered, and every other operation is refused with an error text. Free of the window:
// what an operation does to it goes through the services the shell hands in.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cmd/dispatcher.h"
#include "platform/close_requests.h"

namespace varno::platform {

// A text as a JSON string, the form of every answer's value and of every text handed to a script.
std::string json_text(std::string_view s);

struct FrameworkServices {
  std::function<std::string()> startup_status;  // the start-up's state, as JSON
  std::function<void()> first_screen_shown;     // may be empty
  CloseRequests& closes;
  // Closes the window (asking the page first) or destroys it, once the answer is on its way.
  std::function<void(bool destroy)> close_window;
};

// The answer to one operation with its arguments (JSON text; anything unreadable counts as none).
Reply answer_framework(const std::string& operation, const std::string& args_text, const FrameworkServices& services);

}  // namespace varno::platform
