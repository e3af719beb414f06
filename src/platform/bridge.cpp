// Which pages may call, reading bridge messages, and carrying answers back to the page on the main thread.
#include "platform/bridge.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <memory>

#include "platform/main_thread.h"

namespace varno::platform {

namespace {

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  std::optional<std::string> out;
  if (v && jsc_value_is_string(v)) {
    char* s = jsc_value_to_string(v);
    out = s;
    g_free(s);
  }
  if (v) g_object_unref(v);
  return out;
}

// The WebKit objects of one call; created and destroyed on the main thread.
struct PendingReply {
  JSCContext* context;
  WebKitScriptMessageReply* reply;

  PendingReply(JSCContext* c, WebKitScriptMessageReply* r)
      : context(JSC_CONTEXT(g_object_ref(c))), reply(webkit_script_message_reply_ref(r)) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const std::string& text) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
};

}  // namespace

std::optional<std::string> dev_server_origin(bool automation, const char* value) {
  if (!automation || !value) return std::nullopt;
  std::string origin(value);
  std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return std::tolower(c); });
  if (origin.ends_with('/')) origin.pop_back();
  constexpr std::string_view kScheme = "http://";
  if (!origin.starts_with(kScheme)) return std::nullopt;
  const std::string_view authority = std::string_view(origin).substr(kScheme.size());
  // The port is what follows the host; "[::1]" holds colons of its own.
  constexpr std::array<std::string_view, 3> kLoopback = {"127.0.0.1", "localhost", "[::1]"};
  for (std::string_view host : kLoopback) {
    if (!authority.starts_with(host)) continue;
    const std::string_view rest = authority.substr(host.size());
    if (rest.empty()) return origin;
    const std::string_view port = rest.substr(1);
    if (rest.front() != ':' || port.empty() || port.size() > 5 || port.front() == '0' ||
        !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }) ||
        std::stoi(std::string(port)) > 65535)
      return std::nullopt;
    return origin;
  }
  return std::nullopt;
}

bool is_page_of(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return false;
  auto rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::optional<PageMessage> read_page_message(JSCValue* value) {
  if (!value || !jsc_value_is_object(value)) return std::nullopt;
  auto kind = string_property(value, "kind");
  auto name = string_property(value, "name");
  auto args = string_property(value, "args");
  if (!kind || !name || !args) return std::nullopt;
  return PageMessage{std::move(*kind), std::move(*name), std::move(*args)};
}

std::string envelope(const Reply& reply) {
  return (reply.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)") + reply.json + "}";
}

ReplyFn page_reply(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Owned by the main thread; the first answer deletes it there.
  auto* pending = new PendingReply(jsc_value_get_context(message), reply);
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [pending, answered](Reply r) {
    if (answered->exchange(true)) return;
    run_on_main([pending, text = envelope(r)] {
      pending->answer(text);
      delete pending;
    });
  };
}

}  // namespace varno::platform
