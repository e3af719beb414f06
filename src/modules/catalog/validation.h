// Checks the catalog services share with the modules that take catalog input (inventory, sales, demo):
// the white-space trim (core/text.h), typed decimals, a product's price and minimum stock, and turning a
// foreign-key refusal into a sentence for the user. They log under the catalog service's target.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/app_error.h"
#include "core/text.h"

namespace varno::catalog::service {

// The text helpers, under the names the catalog's callers use.
using ::varno::trim_to_optional;
using ::varno::trim_white_space;

// A typed, non-negative decimal in its canonical text ("007.50" gives "7.50", "-0.00" gives "0.00"), or
// throws AppError::validation(key) when the trimmed text does not parse or is below zero.
std::string parse_non_negative_decimal(std::string_view text, std::string_view key);

// A product's price ("errors.price") and minimum stock ("errors.quantity"; blank means "0"), as canonical
// texts, price first. The price is checked first and alone decides when both are wrong.
std::pair<std::string, std::string> validate_price_and_min_stock(std::string_view price, std::string_view min_stock);

// A Database error about a foreign key becomes Validation(sentence), with a WARN; any other error is
// returned unchanged.
AppError map_fk_violation(const AppError& error, std::string_view sentence);

// For use inside a catch block around a catalog statement: rethrows the current DbError or AppError
// passed through from_db_error and map_fk_violation; other exceptions are rethrown as they are.
[[noreturn]] void rethrow_fk_mapped(std::string_view sentence);

}  // namespace varno::catalog::service
