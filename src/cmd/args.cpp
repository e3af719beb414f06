// Argument reading with the dispatcher's error texts.
#include "cmd/args.h"

#include <fmt/format.h>

#include "core/text.h"
#include "core/utf8.h"

#include <limits>
#include <utility>

namespace varno::cmd {

namespace {
std::string format_float(double d) {
  std::string s = fmt::format("{}", d);
  // A whole number comes out of fmt without a point, so 2.0 would read "2" and look like an
  // integer in the message; it becomes "2.0". An exponent is left alone, and the "n" keeps "nan"
  // and "inf" as they are.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// Answers nullptr for an absent key, but a pointer to the null value for a key present with null.
// The pointer refers into obj and lives no longer than it.
const json* find_member(const json& obj, std::string_view key) {
  auto it = obj.find(std::string(key));
  return it == obj.end() ? nullptr : &*it;
}

// The payload whose notes apply to the records read on this thread. It is null outside a
// ReadingPayload, and check_repeated then finds nothing to report.
thread_local const Payload* t_reading = nullptr;

void check_repeated(const json& obj) {
  // The notes are consulted when an object is read as a record, so a repeated key in an object
  // that no reader visits causes no error.
  const std::string* key = t_reading ? t_reading->repeated_key(obj) : nullptr;
  if (key) throw ValueError(fmt::format("duplicate field `{}`", quoted_input(*key)));
}
}  // namespace

const std::string* Payload::repeated_key(const json& object) const {
  if (!repeated || !object.is_object()) return nullptr;
  // The notes are keyed by the address of the object's inner storage, not of the json element.
  // Moving a json value hands that storage on, so the note still fits; a copy has storage of its
  // own and no note.
  auto it = repeated->find(&object.get_ref<const json::object_t&>());
  return it == repeated->end() ? nullptr : &it->second;
}

// Keeps the address of the payload, which must therefore outlive this guard. The earlier value is
// saved, so guards may be nested.
ReadingPayload::ReadingPayload(const Payload& payload) : previous_(std::exchange(t_reading, &payload)) {}
// Runs on an exception as well, so a failed command does not leave a dangling pointer for the next
// one on this thread. Nested guards have to end in reverse order.
ReadingPayload::~ReadingPayload() { t_reading = previous_; }

namespace {
// Builds the value as nlohmann's own reader would (a repeated key keeps its last value) and notes the objects
// that repeated a key. The value a repeated key replaces is dropped at once, and with it the notes about
// objects inside it, whose storage may be handed to the objects that follow.
class PayloadBuilder {
 public:
  // Far beyond any record of this program, and shallow enough that every walk over a payload stays cheap:
  // the window's calls and the scripted tools parse here alike.
  static constexpr std::size_t kMaxDepth = 128;

  // These handlers are called by nlohmann's SAX parser in the order of the text; true lets it go
  // on, false ends the parse.
  bool null() { return place(nullptr); }
  bool boolean(bool v) { return place(v); }
  bool number_integer(json::number_integer_t v) { return place(v); }
  bool number_unsigned(json::number_unsigned_t v) { return place(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return place(v); }
  bool string(json::string_t& v) { return place(std::move(v)); }
  // The SAX interface demands this handler, though JSON text has no binary values.
  bool binary(json::binary_t&) { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& k) {
    json& object = *open_.back();
    auto it = object.find(k);
    if (it != object.end()) {
      // Must run before the old value is overwritten below, because it walks that value to find
      // the objects inside it.
      forget(*it);
      auto& notes = *repeated_;
      const auto* storage = &object.get_ref<const json::object_t&>();
      // The first repeated key is the one kept: {"a":1,"a":2,"b":3,"b":4} is noted under "a".
      if (!notes.contains(storage)) notes.emplace(storage, k);
    }
    // Remembers where the coming value belongs. The pointer holds until that value arrives, as
    // nothing else is added to this object in between.
    member_ = &object[k];
    *member_ = nullptr;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    // The library's own message is dropped; the byte position is what the caller gets.
    return fail(fmt::format("payload is not valid JSON (byte {})", position));
  }

  // Empties the builder, so it may be called once, after a successful parse. Without notes the
  // payload's pointer stays unset and repeated_key() ends at its first test.
  Payload take() {
    Payload out = Payload::from_json(std::move(root_));
    if (!repeated_->empty()) out.repeated = std::move(repeated_);
    return out;
  }
  const std::string& error() const { return error_; }

 private:
  // Finds the place of the next value: the root while nothing is open, a new last element in an
  // array, or the member that the latest key() prepared.
  json* slot() {
    if (open_.empty()) return &root_;
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(nullptr);
      return &parent.back();
    }
    return member_;
  }
  bool place(json v) {
    *slot() = std::move(v);
    return true;
  }
  // The container's own element stays where it is while it is open: its parent grows only after it closes.
  bool open(json empty) {
    // Tested before slot() adds anything. 128 containers may be open at once; the 129th is
    // refused, while plain values inside the 128th are still taken.
    if (open_.size() == kMaxDepth) return fail(fmt::format("payload nested deeper than {} levels", kMaxDepth));
    json* s = slot();
    *s = std::move(empty);
    open_.push_back(s);
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }
  bool fail(std::string text) {
    error_ = std::move(text);
    return false;
  }
  // Removes the notes of the value and of every object below it, with a list of its own instead of
  // recursion. In {"a":{"x":1,"x":2},"a":3} the inner object's note for "x" goes, and the outer
  // object is then noted for "a".
  void forget(const json& dropped) {
    std::vector<const json*> todo{&dropped};
    while (!todo.empty()) {
      const json* v = todo.back();
      todo.pop_back();
      if (v->is_object()) repeated_->erase(&v->get_ref<const json::object_t&>());
      if (v->is_structured())
        for (const auto& e : *v) todo.push_back(&e);
    }
  }

  json root_;
  // The containers not yet closed, outermost first; the last one receives the next value. They
  // point into root_.
  std::vector<json*> open_;
  json* member_ = nullptr;
  std::shared_ptr<RepeatedKeys> repeated_ = std::make_shared<RepeatedKeys>();
  std::string error_;
};
}  // namespace

Payload parse_payload(std::string_view text) {
  // Checked first, so that the answer names the byte instead of a JSON rule it happened to break.
  if (std::size_t valid = valid_utf8_prefix(text); valid != text.size())
    throw PayloadError(fmt::format("payload is not valid UTF-8 (byte {})", valid + 1));
  PayloadBuilder builder;
  // Parsing is strict by default, so text after the value is an error too. Each handler that
  // answers false does so through fail(), which is why error() has a text here.
  if (!json::sax_parse(text.begin(), text.end(), &builder)) throw PayloadError(builder.error());
  return builder.take();
}

std::string describe_unexpected(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>() ? "true" : "false");
    case json::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case json::value_t::number_float: return fmt::format("floating point `{}`", format_float(v.get<double>()));
    case json::value_t::string:
      // dump() adds the quotation marks and escapes what is inside.
      return fmt::format("string {}", json(quoted_input(v.get_ref<const std::string&>())).dump());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "unit value";
  }
}

std::string read_text(const json& v) {
  if (!v.is_string()) throw ValueError("invalid type: " + describe_unexpected(v) + ", expected a string");
  return v.get<std::string>();
}

bool read_flag(const json& v) {
  if (!v.is_boolean()) throw ValueError("invalid type: " + describe_unexpected(v) + ", expected a boolean");
  return v.get<bool>();
}

std::uint8_t read_u8(const json& v) {
  // A whole number outside 0..255, such as 256 or -1, is an invalid value; anything else, 1.0 and
  // "5" included, is an invalid type.
  if (v.is_number_unsigned() || v.is_number_integer()) {
    bool neg = v.is_number_integer() && v.get<std::int64_t>() < 0;
    if (neg || v.get<std::uint64_t>() > 255)
      throw ValueError("invalid value: " + describe_unexpected(v) + ", expected u8");
    return static_cast<std::uint8_t>(v.get<std::uint64_t>());
  }
  throw ValueError("invalid type: " + describe_unexpected(v) + ", expected u8");
}

std::int64_t read_i64(const json& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw ValueError("invalid value: " + describe_unexpected(v) + ", expected i64");
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  throw ValueError("invalid type: " + describe_unexpected(v) + ", expected i64");
}

namespace {
// The kinds that may be null, and may be absent when the record is an object. A new optional kind
// has to be added here as well as in check_kind.
bool is_optional(FieldKind k) {
  return k == FieldKind::OptText || k == FieldKind::OptFlag || k == FieldKind::OptU8 || k == FieldKind::OptI64 ||
         k == FieldKind::OptAny;
}

void check_kind(const json& v, const FieldSpec& spec) {
  FieldKind k = spec.kind;
  // Ends the check for a null optional field, so spec.check never sees that null.
  if (is_optional(k) && v.is_null()) return;
  switch (k) {
    // The reads serve here for their exceptions and the result is dropped; the accessors of
    // RecordReader read the value again.
    case FieldKind::Text:
    case FieldKind::OptText: (void)read_text(v); break;
    case FieldKind::Flag:
    case FieldKind::OptFlag: (void)read_flag(v); break;
    case FieldKind::U8:
    case FieldKind::OptU8: (void)read_u8(v); break;
    case FieldKind::I64:
    case FieldKind::OptI64: (void)read_i64(v); break;
    case FieldKind::Any:
    case FieldKind::OptAny: break;
  }
  // Runs after the kind was confirmed, so the extra check can rely on the type.
  if (spec.check) spec.check(v);
}
}  // namespace

// Keeps pointers into the value, which must outlive the reader. An entry left null after
// construction is an optional field that the object did not have.
RecordReader::RecordReader(const json& value, std::string_view struct_name, std::span<const FieldSpec> fields)
    : specs_(fields.begin(), fields.end()), values_(fields.size(), nullptr) {
  if (value.is_object()) {
    // Comes first, so a repeated key is reported ahead of a wrong type or a missing field.
    check_repeated(value);
    // Members are met in key order; unknown members are ignored.
    for (auto it = value.begin(); it != value.end(); ++it) {
      for (size_t i = 0; i < specs_.size(); ++i) {
        if (it.key() == specs_[i].name) {
          // A bad member throws at once. Of several bad ones the first in key order is reported,
          // whatever the order of the specs, and before any missing field.
          check_kind(*it, specs_[i]);
          values_[i] = &*it;
        }
      }
    }
    for (size_t i = 0; i < specs_.size(); ++i)
      if (!values_[i] && !is_optional(specs_[i].kind))
        throw ValueError(fmt::format("missing field `{}`", specs_[i].name));
  } else if (value.is_array()) {
    // By position: every field is due, optional ones too (null stands for none); extra elements are
    // refused only once all fields were read.
    for (size_t i = 0; i < specs_.size(); ++i) {
      // Found out on reaching the gap: with three fields and two elements, both elements are
      // checked first, and a bad one is reported instead of the length.
      if (i >= value.size())
        throw ValueError(fmt::format("invalid length {}, expected struct {} with {} elements", value.size(),
                                     struct_name, specs_.size()));
      check_kind(value[i], specs_[i]);
      values_[i] = &value[i];
    }
    if (value.size() > specs_.size())
      throw ValueError(fmt::format("invalid length {}, expected fewer elements in array", value.size()));
  } else {
    throw ValueError(fmt::format("invalid type: {}, expected struct {}", describe_unexpected(value), struct_name));
  }
}

// Needs a field of a required kind: the constructor then guarantees that the entry is set. The
// same holds for flag, u8 and i64; the index itself is not checked.
std::string RecordReader::text(size_t i) const { return read_text(*values_[i]); }
std::optional<std::string> RecordReader::opt_text(size_t i) const {
  // An absent member and an explicit null give the same answer; the other opt_ accessors do
  // likewise.
  if (!values_[i] || values_[i]->is_null()) return std::nullopt;
  return read_text(*values_[i]);
}
bool RecordReader::flag(size_t i) const { return read_flag(*values_[i]); }
std::optional<bool> RecordReader::opt_flag(size_t i) const {
  if (!values_[i] || values_[i]->is_null()) return std::nullopt;
  return read_flag(*values_[i]);
}
std::uint8_t RecordReader::u8(size_t i) const { return read_u8(*values_[i]); }
std::optional<std::uint8_t> RecordReader::opt_u8(size_t i) const {
  if (!values_[i] || values_[i]->is_null()) return std::nullopt;
  return read_u8(*values_[i]);
}
std::int64_t RecordReader::i64(size_t i) const { return read_i64(*values_[i]); }
std::optional<std::int64_t> RecordReader::opt_i64(size_t i) const {
  if (!values_[i] || values_[i]->is_null()) return std::nullopt;
  return read_i64(*values_[i]);
}
const json& RecordReader::value(size_t i) const {
  // One lasting null stands in for an absent optional field, so the reference returned is valid in
  // that case too.
  static const json kNull = nullptr;
  return values_[i] ? *values_[i] : kNull;
}

// Builds the error without throwing it; the callers throw.
ArgError Args::frame(std::string_view key, std::string_view reason) const {
  return ArgError(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason));
}

const json& Args::required(std::string_view key) const {
  if (payload_.is_bytes)
    throw frame(key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                 command_, key));
  // A payload that is no object, such as an array, is treated as lacking the key. A key present
  // with null is returned as it is, unlike in optional().
  const json* v = payload_.value.is_object() ? find_member(payload_.value, key) : nullptr;
  if (!v) throw frame(key, fmt::format("command {} missing required key {}", command_, key));
  return *v;
}

const json* Args::optional(std::string_view key) const {
  // Even an optional argument is refused on a bytes payload; it does not count as absent.
  if (payload_.is_bytes)
    throw frame(key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                 command_, key));
  const json* v = payload_.value.is_object() ? find_member(payload_.value, key) : nullptr;
  return (v && !v->is_null()) ? v : nullptr;
}

// The typed getters differ in the reader they pass on, so an argument follows the same type rules
// and texts as a record field.
std::string Args::text(std::string_view key) const {
  return get<std::string>(key, [](const json& v) { return read_text(v); });
}

std::optional<std::string> Args::opt_text(std::string_view key) const {
  return get_optional<std::string>(key, [](const json& v) { return read_text(v); });
}

bool Args::flag(std::string_view key) const {
  return get<bool>(key, [](const json& v) { return read_flag(v); });
}

std::uint8_t Args::u8(std::string_view key) const {
  return get<std::uint8_t>(key, [](const json& v) { return read_u8(v); });
}

std::optional<std::uint8_t> Args::opt_u8(std::string_view key) const {
  return get_optional<std::uint8_t>(key, [](const json& v) { return read_u8(v); });
}

}  // namespace varno::cmd
