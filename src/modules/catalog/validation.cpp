// The catalog's shared input checks: non-negative decimals, price and minimum stock, and the foreign-key
// refusal turned into the caller's sentence.
#include "modules/catalog/validation.h"

#include "core/decimal.h"
#include "core/log.h"
#include "db/error.h"

namespace varno::catalog::service {

namespace {

// Turns typed text into canonical decimal strings and refused foreign keys into validation errors.
// Price and minimum stock both go through the one decimal check, which logs the parser's reason
// but throws just the field's key. The foreign-key half is driven from a catch block: the
// exception in flight is thrown again, brought to an AppError and reworded when it is such a
// refusal.
constexpr std::string_view kTarget = "varno_lib::modules::catalog::service";

}  // namespace

std::string parse_non_negative_decimal(std::string_view text, std::string_view key) {
  log::debug(kTarget, "[FIX:catalog-validation] validating decimal", {{"field", key}, {"value", quoted_input(text)}});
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
  // A blank field such as "  " is replaced by "0" before parsing, so the parser is not handed
  // empty text for it.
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
    // The bare throw picks up the exception being handled; with none in flight it ends the program
    // through std::terminate.
    throw;
  } catch (const db::DbError& e) {
    throw map_fk_violation(db::from_db_error(e), sentence);
  } catch (const AppError& e) {
    throw map_fk_violation(e, sentence);
  }
}

}  // namespace varno::catalog::service
