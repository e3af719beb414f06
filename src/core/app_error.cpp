// AppError display and JSON forms, and io_error_at.
#include "core/app_error.h"

#include <fmt/format.h>

#include <cerrno>

#include "core/durable_file.h"
#include "core/text.h"

namespace varno {

namespace {
std::string_view prefix(AppError::Kind k) {
  switch (k) {
    case AppError::Kind::Database: return "Database error: ";
    case AppError::Kind::NotFound: return "Not found: ";
    case AppError::Kind::Validation: return "Validation error: ";
    case AppError::Kind::Internal: return "Internal error: ";
    case AppError::Kind::Unauthorized: return "Unauthorized: ";
  }
  return "";
}
}  // namespace

// display_ is built from message_, not from the parameter, which has already been moved from; this
// relies on message_ being declared before display_. Kind::NotFound with "x" displays as "Not
// found: x".
AppError::AppError(Kind kind, std::string message)
    : kind_(kind), message_(std::move(message)), display_(std::string(prefix(kind)) + message_) {}

std::string_view AppError::type_name() const noexcept {
  switch (kind_) {
    case Kind::Database: return "Database";
    case Kind::NotFound: return "NotFound";
    case Kind::Validation: return "Validation";
    case Kind::Internal: return "Internal";
    case Kind::Unauthorized: return "Unauthorized";
  }
  // A value outside the enumerators still yields one of the five known names, whereas prefix gives
  // an empty text.
  return "Internal";
}

// Works on a copy, so the original keeps its detail; equality is unaffected, since it compares
// kind and message only.
AppError AppError::with_detail(std::string detail) const {
  AppError e = *this;
  e.detail_ = std::move(detail);
  return e;
}

nlohmann::json AppError::to_json() const {
  // nlohmann::json keeps object members sorted, so "message" precedes "type".
  nlohmann::json j{{"type", std::string(type_name())}, {"message", message_}};
  if (!detail_.empty()) j["detail"] = detail_;
  return j;
}

std::string os_error_text(const std::error_code& ec) {
  // Only these two categories carry OS error numbers; a code from another category gives its
  // message alone.
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return fmt::format("{} (os error {})", ec.message(), ec.value());
  return ec.message();
}

AppError io_error_at(std::string_view context, const std::filesystem::path& path, const std::error_code& ec) {
  std::string text = fmt::format("{}: {} ({})", context, quoted_path(path.string()), os_error_text(ec));
  // The full text goes inside the disk-full sentence, so the failed path and OS error are kept.
  if (is_no_space(ec)) return disk_full_error(AppError::Kind::Internal, folder_of(path), text);
  return AppError::internal(std::move(text)).naming();
}

bool is_no_space(const std::error_code& ec) {
  // std::errc has no quota value, so EDQUOT is compared by number, and the category is checked
  // because another category may use that number differently.
  return ec == std::errc::no_space_on_device || (ec.category() == std::generic_category() && ec.value() == EDQUOT) ||
         (ec.category() == std::system_category() && ec.value() == EDQUOT);
}

// The detail argument ends up in the message's parentheses; naming() then copies the whole
// sentence into the error's own detail.
AppError disk_full_error(AppError::Kind kind, const std::filesystem::path& folder, std::string_view detail) {
  return AppError::of_kind(kind, fmt::format("{}: в папке {} не осталось свободного места ({})", kDiskFullText,
                                             quoted_path(folder.string()), detail))
      .naming();
}

}  // namespace varno
