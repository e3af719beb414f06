// Reading bridge messages and carrying answers back to the page on the main thread.
#include "platform/bridge.h"

#include <atomic>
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
