// A command's answer: a JSON value, or a JSON array written one element at a time. A list of ten thousand
// records written as text while it is read never stands in memory as one tree of JSON values (about four
// times the size of its text), which is what a large shop's product list or stock report used to cost.
#pragma once

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace varno::cmd {

using Json = nlohmann::ordered_json;

// The text of a JSON array, element by element: byte for byte what dumping the whole array would give.
// An element that cannot be written (a text that is not UTF-8) fails the whole answer when its text is
// taken, as dumping the tree would have; the elements after it are not written.
class ArrayText {
 public:
  void push_back(const Json& element) {
    if (failure_) return;
    try {
      text_ += count_ == 0 ? '[' : ',';
      text_ += element.dump();
      ++count_;
    } catch (const Json::exception&) {
      failure_ = std::current_exception();
    }
  }
  std::size_t size() const { return count_; }

  // The array's text; rethrows the failure of an element that could not be written.
  std::string take() && {
    if (failure_) std::rethrow_exception(failure_);
    if (count_ == 0) return "[]";
    text_ += ']';
    return std::move(text_);
  }

 private:
  std::string text_;
  std::size_t count_ = 0;
  std::exception_ptr failure_;
};

class Result {
 public:
  Result() = default;
  Result(Json value) : answer_(std::move(value)) {}
  Result(ArrayText list) : answer_(std::move(list)) {}
  // Anything a JSON value is made of (nullptr, a number, a text, a record's braces).
  template <class T>
  requires(std::is_constructible_v<Json, T&&> && !std::is_same_v<std::remove_cvref_t<T>, Json> &&
           !std::is_same_v<std::remove_cvref_t<T>, Result>) Result(T&& value)
      : answer_(Json(std::forward<T>(value))) {}
  Result(std::initializer_list<nlohmann::detail::json_ref<Json>> init) : answer_(Json(init)) {}

  // The answer's text; throws the JSON library's error for a value it cannot write.
  std::string dump() && {
    if (auto* list = std::get_if<ArrayText>(&answer_)) return std::move(*list).take();
    return std::get<Json>(answer_).dump();
  }

 private:
  std::variant<Json, ArrayText> answer_;
};

}  // namespace varno::cmd
