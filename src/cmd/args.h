// Reading a command's arguments from its JSON payload, with the exact texts the front end and tests
// expect for a missing key or a value of the wrong kind. Records come as an object by field name or as an
// array of fields in declaration order.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace varno::cmd {

using json = nlohmann::json;

// Objects of a parsed text that repeated a key, each with the first key it repeated. They are found by their
// storage, which moves with the value and stays where it is until the value changes. Kept beside the value,
// never inside it: any member name at all may come from the text itself.
using RepeatedKeys = std::unordered_map<const json::object_t*, std::string>;

// A call's payload: a JSON value, or raw bytes (which no command with keys accepts).
struct Payload {
  bool is_bytes = false;
  json value = json::object();
  std::string bytes;
  // Set by parse_payload when an object of the text repeated a key.
  std::shared_ptr<const RepeatedKeys> repeated;

  static Payload from_json(json v) { return Payload{false, std::move(v), {}, nullptr}; }
  static Payload from_bytes(std::string b) { return Payload{true, nullptr, std::move(b), nullptr}; }

  // The first key that `object`, a value inside this payload, repeated in the text; nullptr when none.
  const std::string* repeated_key(const json& object) const;
};

// Payload text that cannot be read, said in words of our own: the JSON library's texts carry its tag and may
// quote the very bytes that were wrong.
class PayloadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parse payload text. An object that repeats a key keeps the last value, as JSON readers do, and is noted in
// `repeated`, so that a record read from it fails with "duplicate field `x`". Throws PayloadError.
Payload parse_payload(std::string_view text);

// While an argument of `payload` is read on this thread, record readers find the keys its objects
// repeated. Record readers take a bare JSON value, so the payload they read from travels this way.
class ReadingPayload {
 public:
  explicit ReadingPayload(const Payload& payload);
  ~ReadingPayload();
  ReadingPayload(const ReadingPayload&) = delete;
  ReadingPayload& operator=(const ReadingPayload&) = delete;

 private:
  const Payload* previous_;
};

// An argument error: answered to the caller as a plain JSON string, never as an AppError.
class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A wrong value inside an argument (the reader's text, without the "invalid args" frame).
class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a value is described in "invalid type: {}, expected {}": integer `7`, string "x", null, ...
std::string describe_unexpected(const json& v);

// Typed reads of one JSON value; throw ValueError with the reader's text.
std::string read_text(const json& v);
bool read_flag(const json& v);
std::uint8_t read_u8(const json& v);
std::int64_t read_i64(const json& v);

// Kinds of record fields, checked when the record is opened.
enum class FieldKind { Text, OptText, Flag, OptFlag, U8, OptU8, I64, OptI64, Any, OptAny };

struct FieldSpec {
  std::string_view name;
  FieldKind kind;
  // Optional deeper check of a present, non-null value (a nested record), run where the reader meets the
  // field, so that its failure comes before any missing field. Throws ValueError.
  void (*check)(const json&) = nullptr;
};

// Opens a record value; every check (shape, duplicates, field kinds, missing fields) happens in the
// constructor, in the order the reader meets them, so the accessors cannot fail.
class RecordReader {
 public:
  RecordReader(const json& value, std::string_view struct_name, std::span<const FieldSpec> fields);
  RecordReader(const json& value, std::string_view struct_name, std::initializer_list<FieldSpec> fields)
      : RecordReader(value, struct_name, std::span<const FieldSpec>(fields.begin(), fields.size())) {}

  std::string text(size_t i) const;
  std::optional<std::string> opt_text(size_t i) const;
  bool flag(size_t i) const;
  std::optional<bool> opt_flag(size_t i) const;
  std::uint8_t u8(size_t i) const;
  std::optional<std::uint8_t> opt_u8(size_t i) const;
  std::int64_t i64(size_t i) const;
  std::optional<std::int64_t> opt_i64(size_t i) const;
  // Any / OptAny fields: the raw value (nullptr json for an absent optional).
  const json& value(size_t i) const;

 private:
  std::vector<FieldSpec> specs_;
  std::vector<const json*> values_;
};

// Reads a list of records; `read_one` opens one element (normally with a RecordReader).
template <class T>
std::vector<T> read_list(const json& v, const std::function<T(const json&)>& read_one) {
  if (!v.is_array()) throw ValueError("invalid type: " + describe_unexpected(v) + ", expected a sequence");
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& e : v) out.push_back(read_one(e));
  return out;
}

// The payload keys of one call, read in the command's order. The first failure throws ArgError.
class Args {
 public:
  Args(std::string_view command, const Payload& payload) : command_(command), payload_(payload) {}

  std::string text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool flag(std::string_view key) const;
  std::uint8_t u8(std::string_view key) const;
  std::optional<std::uint8_t> opt_u8(std::string_view key) const;

  // A record or list argument: `read` turns the JSON value into T and may throw ValueError.
  template <class T>
  T get(std::string_view key, const std::function<T(const json&)>& read) const {
    const json& v = required(key);
    ReadingPayload reading(payload_);
    try {
      return read(v);
    } catch (const ValueError& e) {
      throw frame(key, e.what());
    }
  }
  // An optional argument: absent or null reads as none.
  template <class T>
  std::optional<T> get_optional(std::string_view key, const std::function<T(const json&)>& read) const {
    const json* v = optional(key);
    if (!v) return std::nullopt;
    ReadingPayload reading(payload_);
    try {
      return read(*v);
    } catch (const ValueError& e) {
      throw frame(key, e.what());
    }
  }
  template <class T>
  std::vector<T> list(std::string_view key, const std::function<T(const json&)>& read_one) const {
    return get<std::vector<T>>(key, [&](const json& v) { return read_list<T>(v, read_one); });
  }

  std::string_view command() const { return command_; }

 private:
  const json& required(std::string_view key) const;
  const json* optional(std::string_view key) const;  // nullptr when absent or null
  ArgError frame(std::string_view key, std::string_view reason) const;

  std::string command_;
  const Payload& payload_;
};

}  // namespace varno::cmd
