// Which pages may call, reading bridge messages, and carrying answers back to the page on the main thread.
#include "platform/bridge.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <memory>

#include <asio/post.hpp>
#include <nlohmann/json.hpp>

#include "core/log.h"
#include "core/runtime.h"
#include "core/text.h"
#include "platform/main_thread.h"

namespace varno::platform {

namespace {

// A string property as UTF-8, whole. The engine's own UTF-8 conversion stops at a lone surrogate (and a C
// string at a NUL), handing back a shorter text as if it were all; its JSON form escapes both, so the text
// is read from there, and a lone surrogate is seen instead of cut.
struct StringProperty {
  bool present = false;
  bool text = true;
  std::string value;
};

StringProperty string_property(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  StringProperty out;
  if (v && jsc_value_is_string(v)) {
    out.present = true;
    char* json = jsc_value_to_json(v, 0);
    const std::string_view json_text = json ? json : "";
    auto parsed = nlohmann::json::parse(json_text, nullptr, false);
    if (escapes_lone_surrogate(json_text) || !parsed.is_string())
      out.text = false;
    else
      out.value = parsed.get<std::string>();
    g_free(json);
  }
  if (v) g_object_unref(v);
  return out;
}

int hex_unit(std::string_view digits) {
  if (digits.size() < 4) return -1;
  int unit = 0;
  for (char c : digits.substr(0, 4)) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                              : -1;
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

// An answer at least this long gives the heap's freed pages back once the page has it.
constexpr std::size_t kLargeAnswer = 1u << 20;

// The WebKit object of one call; created and destroyed on the main thread. The answer goes back as the
// reply's error message, a plain string that the bridge script unwraps, never as a script value made by
// this process: a value needs the script context that delivered the message, and the engine drops that
// shared context after ten idle seconds (a file dialog left open is longer) and makes a new one, so a
// value made in the old one and serialized later corrupted the engine's heap and crashed the program.
struct PendingReply {
  WebKitScriptMessageReply* reply;

  explicit PendingReply(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const std::string& text) { webkit_script_message_reply_return_error_message(reply, text.c_str()); }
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

bool escapes_lone_surrogate(std::string_view text) {
  // A backslash occurs only inside a string of valid JSON and always starts an escape, so skipping each
  // escape whole keeps "\\u" (a backslash, then "u") from being read as one.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] != 'u') {
      ++i;
      continue;
    }
    const int unit = hex_unit(text.substr(i + 2));
    i += 5;
    if (unit < 0xD800 || unit > 0xDFFF) continue;
    if (unit >= 0xDC00) return true;
    const bool paired = i + 2 < text.size() && text[i + 1] == '\\' && text[i + 2] == 'u' &&
                        hex_unit(text.substr(i + 3)) >= 0xDC00 && hex_unit(text.substr(i + 3)) <= 0xDFFF;
    if (!paired) return true;
    i += 6;
  }
  return false;
}

PageRead read_page_message(JSCValue* value) {
  const std::string malformed = "malformed call";
  if (!value || !jsc_value_is_object(value)) return malformed;
  auto kind = string_property(value, "kind");
  auto name = string_property(value, "name");
  auto args = string_property(value, "args");
  if (!kind.present || !name.present || !args.present) return malformed;
  if (!kind.text || !name.text || !args.text || escapes_lone_surrogate(args.value)) return std::string(kNotTextRefusal);
  return PageMessage{std::move(kind.value), std::move(name.value), std::move(args.value)};
}

std::string envelope(const Reply& reply) {
  return (reply.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)") + reply.json + "}";
}

PageOrigins page_origins_from_environment(bool automation) {
  const char* value = automation ? std::getenv(kDevServerVariable) : nullptr;
  auto dev_server = dev_server_origin(automation, value);
  if (dev_server)
    log::warn(kShellLogTarget, "[FIX:shell] the page comes from a development server and may call every command",
              {{"origin", *dev_server}});
  else if (value && *value)
    log::warn(kShellLogTarget, "[FIX:shell] development server ignored: not an http origin on this machine",
              {{"value", quoted_input(value)}});
  return PageOrigins(std::move(dev_server));
}

ReplyFn page_reply(WebKitScriptMessageReply* reply) {
  // Owned by the main thread; the first answer deletes it there.
  auto* pending = new PendingReply(reply);
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [pending, answered](Reply r) {
    if (answered->exchange(true)) return;
    run_on_main([pending, text = envelope(r)]() mutable {
      pending->answer(text);
      delete pending;
      // The page has its own copy now, and this is the last of ours. The heap is trimmed on the pool, off
      // the window's thread, and only after answers that took hundreds of milliseconds to make.
      const bool large = text.size() >= kLargeAnswer;
      std::string().swap(text);
      if (large) asio::post(runtime(), release_free_memory);
    });
  };
}

}  // namespace varno::platform
