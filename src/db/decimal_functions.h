// Exact decimal arithmetic inside SQL statements, over the project's Decimal type: amounts and quantities
// are decimal text, so SQLite's own sum() and comparisons (floating point, or text order) never touch them.
// Registered on every connection when it is opened; nothing else here.
//
//   dec_sum(x)     aggregate: the exact sum of the texts, checked, with the most places of its non-zero
//                  terms ("100.50" and "20" give "120.50"; "5" and "0.00" give "5"; only zero terms give a
//                  zero with their most places); the same whatever order the rows come in. NULL is
//                  skipped; no rows (or only NULLs) give "0".
//   dec_neg(x)     the value with its sign turned, its places kept ("100.50" gives "-100.50").
//   dec_cmp(a, b)  -1, 0 or 1 by value, whatever the places (1.0 and 1 are equal); NULL when either is NULL.
//   dec_valid(x)   1 when x is decimal text, else 0 (NULL for NULL); it never fails.
//
// A text that is not a decimal, or a sum beyond the type's range, fails the statement; its message is
// read back by decimal_function_failure so that a caller can answer its own error for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/decimal.h"
#include "db/error.h"

struct sqlite3;

namespace varno::db {

void register_decimal_functions(sqlite3* db);

// dec_sum's sum, for callers that add up further sums (a sale's and a return's side of one key): exact, with the
// most places of the non-zero terms, whatever their order. A zero term leaves a running Decimal sum as it is and
// a zero sum takes the next term as it is, so a running sum that passes through zero would otherwise keep the
// places of whichever terms came after.
class DecimalSum {
 public:
  // False when the sum leaves the decimal range (the sum is then unusable).
  [[nodiscard]] bool add(const Decimal& term);
  Decimal result() const;

 private:
  Decimal sum_;
  bool any_term_ = false, any_nonzero_ = false;
  std::uint32_t nonzero_places_ = 0, zero_places_ = 0;
};

struct DecimalFunctionFailure {
  enum class Kind { InvalidText, Overflow } kind;
  std::string reason;  // the parser's message for InvalidText
};

// The failure of one of the functions above that ended the statement, if that is what `e` is.
std::optional<DecimalFunctionFailure> decimal_function_failure(const DbError& e);

}  // namespace varno::db
