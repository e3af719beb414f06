// The catalog's shared input checks: white-space trim, non-negative decimals, price and minimum stock,
// and the foreign-key refusal turned into the caller's sentence.
#include "modules/catalog/validation.h"

#include "core/decimal.h"
#include "core/log.h"
#include "db/error.h"

namespace varno::catalog::service {

namespace {

constexpr std::string_view kTarget = "varno_lib::modules::catalog::service";

unsigned char byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Length in bytes of the White_Space character that starts at i, or 0.
std::size_t white_space_at(std::string_view s, std::size_t i) {
  std::size_t left = s.size() - i;
  unsigned char b0 = byte_at(s, i);
  if (b0 == 0x20 || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  if (left >= 2 && b0 == 0xC2) {
    unsigned char b1 = byte_at(s, i + 1);
    return (b1 == 0x85 || b1 == 0xA0) ? 2 : 0;  // U+0085, U+00A0
  }
  if (left < 3) return 0;
  unsigned char b1 = byte_at(s, i + 1), b2 = byte_at(s, i + 2);
  if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
  if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
  if (b0 != 0xE2) return 0;
  if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
  if (b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
  return 0;
}

// Length of the White_Space character that ends just before `end`, or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
  for (std::size_t n = 1; n <= 3 && n <= end; ++n)
    if (white_space_at(s.substr(0, end), end - n) == n) return n;
  return 0;
}

}  // namespace

std::string trim_white_space(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    std::size_t n = white_space_at(text.substr(0, end), begin);
    if (n == 0) break;
    begin += n;
  }
  while (end > begin) {
    std::size_t n = white_space_before(text.substr(begin), end - begin);
    if (n == 0) break;
    end -= n;
  }
  return std::string(text.substr(begin, end - begin));
}

std::optional<std::string> trim_to_optional(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = trim_white_space(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

std::string parse_non_negative_decimal(std::string_view text, std::string_view key) {
  log::debug(kTarget, "[FIX:catalog-validation] validating decimal", {{"field", key}, {"value", text}});
  std::string error;
  auto value = Decimal::parse(trim_white_space(text), error);
  if (!value) {
    log::warn(kTarget, "[FIX:catalog-validation] invalid decimal", {{"field", key}, {"error", error}});
    throw AppError::validation(std::string(key));
  }
  if (value->is_negative()) {
    log::warn(kTarget, "[FIX:catalog-validation] negative value rejected", {{"field", key}});
    throw AppError::validation(std::string(key));
  }
  log::debug(kTarget, "[FIX:catalog-validation] decimal accepted", {{"field", key}});
  return value->to_string();
}

std::pair<std::string, std::string> validate_price_and_min_stock(std::string_view price, std::string_view min_stock) {
  std::string checked_price = parse_non_negative_decimal(price, "errors.price");
  std::string_view stock_text = trim_white_space(min_stock).empty() ? std::string_view("0") : min_stock;
  return {std::move(checked_price), parse_non_negative_decimal(stock_text, "errors.quantity")};
}

AppError map_fk_violation(const AppError& error, std::string_view sentence) {
  if (error.kind() != AppError::Kind::Database ||
      error.message().find("FOREIGN KEY constraint failed") == std::string::npos)
    return error;
  log::warn(kTarget, fmt::format("service — FK violation: {}", sentence));
  return AppError::validation(std::string(sentence));
}

void rethrow_fk_mapped(std::string_view sentence) {
  try {
    throw;
  } catch (const db::DbError& e) {
    throw map_fk_violation(db::from_db_error(e), sentence);
  } catch (const AppError& e) {
    throw map_fk_violation(e, sentence);
  }
}

}  // namespace varno::catalog::service
