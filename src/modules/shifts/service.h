// The shifts service: opening a shift, finding the open one, and closing a shift with its net totals.
// Every write runs in one "BEGIN IMMEDIATE" transaction. Throws AppError (and db::DbError from the SQL
// layer, which the dispatcher converts).
#pragma once

#include <optional>
#include <string>

#include "core/decimal.h"
#include "db/pool.h"
#include "modules/shifts/records.h"

namespace varno::shifts::service {

// A new open shift for the user; Validation "Смена уже открыта" while the user has one.
Shift open_shift(db::Pool& pool, const std::string& user_id);
// The user's open shift, or none.
std::optional<Shift> get_current_shift(db::Pool& pool, const std::string& user_id);
// Closes the shift and answers it with its totals; Validation "Смена уже закрыта" for a closed one.
ShiftCloseSummary close_shift(db::Pool& pool, const std::string& shift_id);

// Net cash and non-cash totals and the count of completed sales, read on the caller's connection.
ShiftTotals calculate_shift_totals(db::Connection& conn, const std::string& shift_id);
// The value of one checked addition, or Validation "errors.amount_too_large" when it overflowed.
Decimal shift_totals_overflow(std::optional<Decimal> sum);

}  // namespace varno::shifts::service
