// The SQL of the shifts module, one statement per function. Each runs on the connection it is given, so a
// service can run it inside its own transaction. Database failures propagate as db::DbError.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.h"
#include "modules/shifts/records.h"

namespace varno::shifts::queries {

// The user's open shift, or none.
std::optional<Shift> get_active_shift(db::Connection& conn, const std::string& user_id);
// The shift; NotFound "shift {id}" when no row has the id.
Shift get_shift_by_id(db::Connection& conn, const std::string& shift_id);
void create_shift(db::Connection& conn, const std::string& id, const std::string& user_id);
// Marks the shift closed at the database's current UTC time and reads it back.
Shift update_shift_closed(db::Connection& conn, const std::string& shift_id);

// One sale payment (is_return false) or refund (is_return true) that a shift's totals count.
struct MoneyRow {
  std::string amount;
  bool is_cash;
  bool is_return;
};
// The payments of the shift's completed sales and the refunds of the returns made in it.
std::vector<MoneyRow> get_shift_payments_and_refunds(db::Connection& conn, const std::string& shift_id);
std::int64_t count_completed_sales(db::Connection& conn, const std::string& shift_id);

}  // namespace varno::shifts::queries
