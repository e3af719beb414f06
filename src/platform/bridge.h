// The page's side of a call, as the shell sees it: which pages may call at all, reading a message posted by
// the bridge script, and answering it exactly once with a JSON envelope, from any thread (the answer
// travels to the main thread).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "cmd/dispatcher.h"
#include "platform/shell.h"

namespace varno::platform {

// The program's own origin, served from the asset table.
inline constexpr std::string_view kOwnOrigin = "varno://localhost";

// The environment variable that points the window at a development server (with --automation only).
inline constexpr const char* kDevServerVariable = "VARNO_DEV_SERVER";

// The development server's origin from that variable's value: "http://", a loopback host (127.0.0.1,
// localhost or [::1]), an optional port and at most a trailing "/"; lower-cased, without the "/". nullopt
// without automation, without a value, or for any other value: the program as shipped never reaches
// beyond its own origin.
std::optional<std::string> dev_server_origin(bool automation, const char* value);

// Whether `uri` is a page of `origin`: the origin itself, or a path, query or fragment of it.
bool is_page_of(std::string_view uri, std::string_view origin);

// The pages that may call commands and that the window may navigate to: the program's own, and in the
// development loop the one development server's.
class PageOrigins {
 public:
  explicit PageOrigins(std::optional<std::string> dev_server = std::nullopt) : dev_server_(std::move(dev_server)) {}

  bool accepts(std::string_view uri) const {
    return is_page_of(uri, kOwnOrigin) || (dev_server_ && is_page_of(uri, *dev_server_));
  }
  // What the window loads first.
  std::string start_page() const { return dev_server_ ? *dev_server_ + "/" : std::string(kOwnOrigin) + "/index.html"; }

 private:
  std::optional<std::string> dev_server_;
};

// The development loop: with automation, VARNO_DEV_SERVER names a Vite server whose page the window shows
// and whose calls it accepts, so a change of the page needs no rebuild of the program. Logs a WARN for a
// server taken and for a value ignored.
PageOrigins page_origins_from_environment(bool automation);

// One message of the bridge script: {kind: "invoke" | "framework", name, args: JSON text}.
struct PageMessage {
  std::string kind;
  std::string name;
  std::string args;
};

// What a call is refused with when its kind, name or arguments are not valid text: a page string holding a
// lone UTF-16 surrogate, raw or as a JSON escape in the arguments. Such a call is never shortened to the
// part before it, so it can never reach a command by another name.
inline constexpr std::string_view kNotTextRefusal = "call refused: its name or arguments are not valid text";

// Whether JSON text escapes a lone UTF-16 surrogate ("\ud800" without its pair, or a pair's second half
// alone). Such text has no UTF-8 form.
bool escapes_lone_surrogate(std::string_view json_text);

// What a posted value reads as: the message whole, or the text to refuse it with (kNotTextRefusal, or
// "malformed call" when the value is not such a message, a page script posting something of its own).
using PageRead = std::variant<PageMessage, std::string>;
PageRead read_page_message(JSCValue* value);

// The envelope the bridge script unwraps: {"ok":true,"value":…} or {"ok":false,"error":…}; `json` is
// JSON text already.
std::string envelope(const Reply& reply);

// A reply function for `reply` that may be called on any thread; the first call answers (on the main
// thread, as the reply's error message carrying the envelope), later calls are ignored. Holds its own
// reference on the reply until then, and nothing of the page's script context.
ReplyFn page_reply(WebKitScriptMessageReply* reply);

}  // namespace varno::platform
