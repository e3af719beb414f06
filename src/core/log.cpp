// The logger behind log.h: filter, span stack, line format, stdout through spdlog, test capture.
#include "core/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "core/utf8.h"

namespace varno::log {

namespace {

struct Directive {
  std::string target;  // empty: every target
  int max_level;       // 0 = off
};

// `mu` guards the directives, the colour, the writer and the logger; `capture_mu` guards the
// captured list alone. `capturing` can be read without a lock, so an event skips the capture mutex
// while no test is listening.
struct State {
  std::shared_mutex mu;
  std::vector<Directive> directives{{"", static_cast<int>(Level::Info)}};
  bool color = true;
  std::function<void(std::string_view)> writer;
  std::shared_ptr<spdlog::logger> out;
  std::mutex capture_mu;
  std::vector<CapturedEvent>* capture = nullptr;
  std::atomic<bool> capturing{false};
};

State& state() {
  static State* s = new State();  // never destroyed: threads may log during exit
  return *s;
}

struct OpenSpan {
  std::string name;
  std::string rendered;
};
// Each thread has its own stack, outermost span first. Work handed to another thread does not take
// the open spans with it.
thread_local std::vector<OpenSpan> t_spans;

// Upper and lower case are alike. The numbers are those of Level, and "off" is 0, below Error, so
// a directive with it lets no event through.
std::optional<int> parse_level(std::string_view s) {
  std::string l(s);
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
  if (l == "off") return 0;
  if (l == "error") return 1;
  if (l == "warn" || l == "warning") return 2;
  if (l == "info") return 3;
  if (l == "debug") return 4;
  if (l == "trace") return 5;
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool valid_target(std::string_view t) {
  if (t.empty()) return false;
  return std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == ':'; });
}

// Empty items are skipped, but one bad item refuses the whole text. For example,
// "info,db=debug,net" gives {"", 3}, {"db", 4} and {"net", 5}: a level alone applies to every
// target, and a target alone gets Trace.
std::optional<std::vector<Directive>> parse_directives(std::string_view text) {
  std::vector<Directive> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string_view item =
        trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!item.empty()) {
      size_t eq = item.find('=');
      if (eq == std::string_view::npos) {
        // A bare word is tried as a level first, so "debug" alone sets the general level; a target
        // of that name has to be written with "=".
        if (auto lvl = parse_level(item)) {
          out.push_back({"", *lvl});
        } else if (valid_target(item)) {
          out.push_back({std::string(item), static_cast<int>(Level::Trace)});
        } else {
          return std::nullopt;
        }
      } else {
        std::string_view target = trim(item.substr(0, eq));
        auto lvl = parse_level(trim(item.substr(eq + 1)));
        if (!lvl || !valid_target(target)) return std::nullopt;
        out.push_back({std::string(target), *lvl});
      }
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

// A directive covers its target and whatever lies below it after "::". So "db" matches "db" and
// "db::pool" but not "dbx", where the two characters after the prefix are not "::".
bool target_matches(std::string_view directive, std::string_view target) {
  if (directive.empty()) return true;
  if (target.size() < directive.size() || target.substr(0, directive.size()) != directive) return false;
  return target.size() == directive.size() || target.substr(directive.size(), 2) == "::";
}

// Control characters from outside input must not break a line: escape them.
void append_escaped(std::string& out, std::string_view s) {
  for (unsigned char c : s) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c == 0x7f)
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
}

std::string render_fields(const Fields& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ' ';
    out += fields[i].name;
    out += '=';
    append_escaped(out, fields[i].value);
  }
  return out;
}

// Taking the whole seconds away from the time leaves the fraction, which is padded to six digits:
// 42 microseconds print as ".000042". gmtime_r fills a local struct, so threads logging at once do
// not share a buffer.
std::string utc_now_rfc3339() {
  auto now = std::chrono::system_clock::now();
  auto secs = std::chrono::time_point_cast<std::chrono::seconds>(now);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - secs).count();
  std::time_t t = std::chrono::system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec, micros);
}

// Spans "a" with field x=1 and "b" give "a{x=1}:b: ". The closing space is added only when a span
// is open, so a line without spans has no double gap.
std::string spans_text() {
  std::string s;
  for (const auto& sp : t_spans) {
    s += sp.rendered;
    s += ':';
  }
  if (!s.empty()) s += ' ';
  return s;
}

void write_line(const std::string& line) {
  auto& st = state();
  std::function<void(std::string_view)> writer;
  std::shared_ptr<spdlog::logger> out;
  {
    // The writer and the logger are copied under the lock and called after it is released. A
    // writer may therefore log or change the settings without deadlock, and a logger replaced
    // meanwhile lives until this line is out.
    std::shared_lock lk(st.mu);
    writer = st.writer;
    out = st.out;
  }
  if (writer) {
    writer(line);
  } else if (out) {
    // Passed as a plain message, not as a format string, so the braces around span fields come out
    // as they are.
    out->info(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "INFO";
}

const std::string* CapturedEvent::field(std::string_view name) const {
  for (const auto& f : fields)
    if (f.name == name) return &f.value;
  return nullptr;
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += fmt::format("\\u{{{:x}}}", c);
        else
          out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string debug_form(const std::optional<std::string>& value) {
  return value ? "Some(" + debug_quoted(*value) + ")" : "None";
}

bool enabled(Level level, std::string_view target) {
  auto& st = state();
  std::shared_lock lk(st.mu);
  // The most specific matching directive decides; with no match, nothing passes.
  const Directive* best = nullptr;
  // The longest matching target wins, and `>=` lets the later of two equal ones win. With
  // "info,db=debug,db=warn", an event of "db::pool" is held to warn, while one of "net" falls back
  // to info.
  for (const auto& d : st.directives)
    if (target_matches(d.target, target) && (!best || d.target.size() >= best->target.size())) best = &d;
  return best && static_cast<int>(level) <= best->max_level;
}

std::string format_line(Level level, std::string_view target, std::string_view message, const Fields& fields,
                        std::string_view spans, bool color) {
  std::string line = utc_now_rfc3339();
  line += ' ';
  // Padded to five characters before the colour codes go round it, so that their bytes do not
  // count towards the width and the columns line up.
  std::string lvl = fmt::format("{:>5}", level_name(level));
  if (color) {
    const char* code = level == Level::Error   ? "\x1b[31m"
                       : level == Level::Warn  ? "\x1b[33m"
                       : level == Level::Info  ? "\x1b[32m"
                       : level == Level::Debug ? "\x1b[34m"
                                               : "\x1b[35m";
    line += code;
    line += lvl;
    line += "\x1b[0m";
  } else {
    line += lvl;
  }
  line += ' ';
  line += spans;
  if (color) line += "\x1b[2m";
  line += target;
  line += ':';
  if (color) line += "\x1b[0m";
  line += ' ';
  // Message and field values are escaped, so a line break inside them cannot split the event over
  // two lines.
  append_escaped(line, message);
  if (!fields.empty()) {
    line += ' ';
    line += render_fields(fields);
  }
  return line;
}

void event(Level level, std::string_view target, std::string_view message, const Fields& fields) {
  auto& st = state();
  // The capture comes before the filter, so tests also see events that stdout would drop.
  if (st.capturing.load(std::memory_order_acquire)) {
    CapturedEvent ev{level, std::string(target), std::string(message), fields, {}};
    for (const auto& sp : t_spans) ev.spans.push_back(sp.name);
    std::lock_guard lk(st.capture_mu);
    // Checked again under the lock: the capture may have ended after the flag was read, and the
    // list is then gone.
    if (st.capture) st.capture->push_back(std::move(ev));
  }
  if (!enabled(level, target)) return;
  bool color;
  {
    std::shared_lock lk(st.mu);
    color = st.color;
  }
  write_line(format_line(level, target, message, fields, spans_text(), color));
}

// The fields are rendered once, when the span opens, and each line written inside it reuses that
// text. The bare name is kept beside it for captured events.
Span::Span(std::string name, const Fields& fields) {
  std::string rendered = name;
  if (!fields.empty()) rendered += "{" + render_fields(fields) + "}";
  t_spans.push_back({std::move(name), std::move(rendered)});
}

// Removes whatever span is last on the current thread, so spans must end on the thread that opened
// them, in reverse order.
Span::~Span() { t_spans.pop_back(); }

bool set_filter(std::string_view directives) {
  // Parsed before the lock is taken and swapped in whole, so a text that fails leaves the old
  // filter working.
  auto parsed = parse_directives(directives);
  if (!parsed) return false;
  auto& st = state();
  std::unique_lock lk(st.mu);
  st.directives = std::move(*parsed);
  return true;
}

void set_color(bool on) {
  auto& st = state();
  std::unique_lock lk(st.mu);
  st.color = on;
}

void set_line_writer(std::function<void(std::string_view)> writer) {
  auto& st = state();
  std::unique_lock lk(st.mu);
  st.writer = std::move(writer);
}

void init_from_env() {
  bool chosen = false;
  // The first variable that is set and parses wins. A LOG_LEVEL that does not parse is passed over
  // for SPDLOG_LEVEL, and then for "info".
  for (const char* var : {"LOG_LEVEL", "SPDLOG_LEVEL"}) {
    const char* v = std::getenv(var);
    if (v && set_filter(v)) {
      chosen = true;
      break;
    }
  }
  if (!chosen) set_filter("info");
  const char* nc = std::getenv("NO_COLOR");
  // Only a value that is present, not empty and valid Unicode turns colour off.
  set_color(!(nc && *nc && is_valid_utf8(nc)));
  auto& st = state();
  auto sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  auto logger = std::make_shared<spdlog::logger>("varno", sink);
  // The line already carries its time and level, so spdlog adds nothing but the line end. Its own
  // level is set to trace because enabled() has already decided, and every line is flushed at
  // once.
  logger->set_pattern("%v");
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  std::unique_lock lk(st.mu);
  st.out = std::move(logger);
}

// There is one shared list, so captures must not overlap. The flag is raised only after the list
// exists.
Capture::Capture() {
  auto& st = state();
  std::lock_guard lk(st.capture_mu);
  st.capture = new std::vector<CapturedEvent>();
  st.capturing.store(true, std::memory_order_release);
}

Capture::~Capture() {
  auto& st = state();
  // Deleting under the lock means no event can be adding to the list at that moment; one that
  // waits here finds a null pointer afterwards.
  std::lock_guard lk(st.capture_mu);
  st.capturing.store(false, std::memory_order_release);
  delete st.capture;
  st.capture = nullptr;
}

// Answers a copy, so the caller can walk it while other threads go on logging.
std::vector<CapturedEvent> Capture::events() const {
  auto& st = state();
  std::lock_guard lk(st.capture_mu);
  return st.capture ? *st.capture : std::vector<CapturedEvent>{};
}

std::vector<CapturedEvent> Capture::find(std::string_view message, bool prefix) const {
  std::vector<CapturedEvent> out;
  // rfind with position 0 tests only the start of the message. Moving the events out is harmless,
  // since events() gave a copy.
  for (auto& e : events())
    if (prefix ? e.message.rfind(message, 0) == 0 : e.message == message) out.push_back(std::move(e));
  return out;
}

std::vector<std::string> Capture::messages() const {
  std::vector<std::string> out;
  for (auto& e : events()) out.push_back(e.message);
  return out;
}

void Capture::clear() {
  auto& st = state();
  std::lock_guard lk(st.capture_mu);
  if (st.capture) st.capture->clear();
}

}  // namespace varno::log
