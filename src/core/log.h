// Structured logging: one text line per event on stdout (UTC time, level, open spans, target, message,
// name=value fields), a directive filter from the environment, and a capture hook for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

namespace varno::log {

enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

std::string_view level_name(Level level);

// One name=value pair; the value is formatted when the field is made.
struct Field {
  std::string name;
  std::string value;

  Field(std::string_view n, std::string_view v) : name(n), value(v) {}
  Field(std::string_view n, const std::string& v) : name(n), value(v) {}
  Field(std::string_view n, const char* v) : name(n), value(v ? v : "") {}
  template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
  Field(std::string_view n, T v) : name(n), value(fmt::format("{}", v)) {}
  template <class T>
  Field(std::string_view n, const std::optional<T>& v) : name(n), value(v ? fmt::format("{}", *v) : "None") {}
};
using Fields = std::vector<Field>;

// Write one event if the filter lets it through (and always to an active capture).
void event(Level level, std::string_view target, std::string_view message, const Fields& fields = {});

inline void error(std::string_view target, std::string_view message, const Fields& fields = {}) {
  event(Level::Error, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message, const Fields& fields = {}) {
  event(Level::Warn, target, message, fields);
}
inline void info(std::string_view target, std::string_view message, const Fields& fields = {}) {
  event(Level::Info, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message, const Fields& fields = {}) {
  event(Level::Debug, target, message, fields);
}

// A text in double quotes with backslash escapes, as debug output shows texts.
std::string debug_quoted(std::string_view text);
// An optional text as log lines show it: None, or Some("text") quoted as debug_quoted does.
std::string debug_form(const std::optional<std::string>& value);

// Whether an event of this level and target would be written to stdout.
bool enabled(Level level, std::string_view target);

// A named span with fields, open on this thread for the object's lifetime; events written meanwhile
// show it ("name{a=1}:") before their target.
class Span {
 public:
  Span(std::string name, const Fields& fields = {});
  ~Span();
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;
};

// Filter directives: comma-separated items, each "level" or "target=level" (or a bare target, meaning
// every level). Answers false, and changes nothing, when the text does not parse.
bool set_filter(std::string_view directives);
// LOG_LEVEL, else SPDLOG_LEVEL, else "info"; colour unless NO_COLOR is non-empty. Installs the stdout sink.
void init_from_env();
void set_color(bool on);
// Replace the line writer (tests); nullptr restores stdout.
void set_line_writer(std::function<void(std::string_view line)> writer);
// The line as it would be written to stdout, without the trailing newline.
std::string format_line(Level level, std::string_view target, std::string_view message, const Fields& fields,
                        std::string_view spans, bool color);

struct CapturedEvent {
  Level level;
  std::string target;
  std::string message;
  Fields fields;
  std::vector<std::string> spans;  // names of the spans open at the time, outermost first

  const std::string* field(std::string_view name) const;
};

// While alive, receives every event of every thread (whatever the stdout filter says).
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<CapturedEvent> events() const;
  // Events whose message equals or (with prefix=true) starts with the text.
  std::vector<CapturedEvent> find(std::string_view message, bool prefix = false) const;
  bool has(std::string_view message, bool prefix = false) const { return !find(message, prefix).empty(); }
  std::vector<std::string> messages() const;
  void clear();
};

}  // namespace varno::log
