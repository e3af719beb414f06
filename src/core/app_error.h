// The back end's one error: five kinds, each with a message. Thrown by services and queries and turned
// into the {"message","type"} object in one place, the dispatcher. Not for argument errors (see args.h).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

namespace varno {

class AppError : public std::exception {
 public:
  enum class Kind { Database, NotFound, Validation, Internal, Unauthorized };

  static AppError database(std::string message) { return {Kind::Database, std::move(message)}; }
  static AppError not_found(std::string message) { return {Kind::NotFound, std::move(message)}; }
  static AppError validation(std::string message) { return {Kind::Validation, std::move(message)}; }
  static AppError internal(std::string message) { return {Kind::Internal, std::move(message)}; }
  static AppError unauthorized(std::string message) { return {Kind::Unauthorized, std::move(message)}; }
  static AppError of_kind(Kind kind, std::string message) { return {kind, std::move(message)}; }

  Kind kind() const noexcept { return kind_; }
  const std::string& message() const noexcept { return message_; }
  // "Database", "NotFound", ... as the front end reads it in "type".
  std::string_view type_name() const noexcept;
  // "Validation error: …" and so on: what logs and the start-up dialog show.
  const std::string& display() const noexcept { return display_; }
  const char* what() const noexcept override { return display_.c_str(); }
  // The back end's own sentence naming what was refused (a file, a folder, a disk, a table), which the page
  // shows under the mapped text of `message`; empty when there is none.
  const std::string& detail() const noexcept { return detail_; }
  AppError with_detail(std::string detail) const;
  // The same error with its own message as the detail: for a sentence that names a path.
  AppError naming() const { return with_detail(message_); }
  // {"message":…,"type":…}, and "detail" when there is one: members sorted by key.
  nlohmann::json to_json() const;

  bool operator==(const AppError& o) const { return kind_ == o.kind_ && message_ == o.message_; }

 private:
  AppError(Kind kind, std::string message);
  Kind kind_;
  std::string message_;
  std::string display_;
  std::string detail_;
};

// A failed file step: "<context>: <path> (<os text> (os error N))"; for lack of space, disk_full_error of
// the path's folder with that text as its detail.
AppError io_error_at(std::string_view context, const std::filesystem::path& path, const std::error_code& ec);
// The OS text of an error code as shown inside io_error_at: "<message> (os error N)".
std::string os_error_text(const std::error_code& ec);

// Whether an OS error means that the disk, or the account's share of it, has no room left.
bool is_no_space(const std::error_code& ec);

// The opening words of every refusal for lack of space, which the page recognises.
inline constexpr std::string_view kDiskFullText = "Диск заполнен";
// A write refused for lack of space, of `kind`: "Диск заполнен: в папке <folder> не осталось свободного
// места (<detail>)", the detail being the lower layer's own text, for the log.
AppError disk_full_error(AppError::Kind kind, const std::filesystem::path& folder, std::string_view detail);

}  // namespace varno
