// The shift records that cross the command boundary: a cash shift, the totals of a closed shift and the
// answer of closing one. Plain values with their JSON form and row decoding; no rules live here.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "db/sqlite.h"

namespace varno::shifts {

using ojson = nlohmann::ordered_json;

struct Shift {
  std::string id;
  std::string user_id;
  std::string opened_at;
  std::optional<std::string> closed_at;  // none while open
  std::string status;                    // "open" or "closed"

  ojson to_json() const;
  // Columns id, user_id, opened_at, closed_at (nullable), status, starting at `first`.
  static Shift from_row(const db::Statement& st, int first = 0);
};

// What a closed shift took in, net of the refunds of returns made in it.
struct ShiftTotals {
  std::string cash_total;
  std::string noncash_total;
  std::string grand_total;
  std::int64_t sales_count = 0;

  ojson to_json() const;
};

struct ShiftCloseSummary {
  Shift shift;
  ShiftTotals totals;

  ojson to_json() const;
};

}  // namespace varno::shifts
