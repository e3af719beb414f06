// The page's side of a call, as the shell sees it: reading a message posted by the bridge script, and
// answering it exactly once with a JSON envelope, from any thread (the answer travels to the main thread).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "lib/dispatcher.h"

namespace varno::platform {

// One message of the bridge script: {kind: "invoke" | "framework", name, args: JSON text}.
struct PageMessage {
  std::string kind;
  std::string name;
  std::string args;
};

// nullopt when the value is not such a message (a page script posting something of its own).
std::optional<PageMessage> read_page_message(JSCValue* value);

// The envelope the bridge script unwraps: {"ok":true,"value":…} or {"ok":false,"error":…}; `json` is
// JSON text already.
std::string envelope(const Reply& reply);

// A reply function for `reply` that may be called on any thread; the first call answers, later calls are
// ignored. Holds its own references on the WebKit objects until then.
ReplyFn page_reply(JSCValue* message, WebKitScriptMessageReply* reply);

}  // namespace varno::platform
