// The period's counted sales read once, one row each, for sums formed here per shift or per day, where a hash
// of the keys costs less than the sort of a GROUP BY (a quarter of a million sales over a shop's whole life),
// with the shifts they name, each looked up once. Internal to the reports' queries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/decimal_functions.h"
#include "db/sqlite.h"
#include "modules/reports/foundations.h"
#include "modules/reports/queries.h"

namespace varno::reports::queries {

// Half a year or more: long enough for most of a shop's rows to be the period's, so that its sales are read
// in the order of writing and their payments and lines by whole indexes (queries.cpp).
bool is_long(const Period& period);

// A statement of the period's bounds (?1, ?2) alone, or of those and the cashier (?3).
db::Statement period_statement(db::Connection& conn, const char* sql, const Period& period);
db::Statement period_statement(db::Connection& conn, const char* sql, const Period& period, const OptText& cashier_id);

// A shift that sales or returns name, as the reports see it: it counts when it exists and is the cashier's
// asked for; its sales count in the shift and day sums only where its user exists too.
struct ShiftFacts {
  bool counts = false, has_user = false;
  std::string cashier_id, cashier_name, opened_at, status;
  std::optional<std::string> closed_at;
};

// The shifts met in a period's rows, each read once: one at a time as they come, or all at once where most of
// a shop's shifts will be met (`all`).
class Shifts {
 public:
  Shifts(db::Connection& conn, const OptText& cashier_id, bool all);
  // Valid as long as this lookup.
  const ShiftFacts& of(std::string_view id);

 private:
  ShiftFacts look_up(const std::string& id);
  ShiftFacts facts_of(const db::Statement& st) const;

  db::Connection& conn_;
  const OptText& cashier_id_;
  const bool all_;
  std::unordered_map<std::string, ShiftFacts> known_;
  std::string last_id_;
  const ShiftFacts* last_ = nullptr;
};

// The sum of a row's total where it has one (a NULL total adds nothing, as in the statements' sums).
void add_total(db::DecimalSum& sum, const db::Statement& st, int col);

// The period's counted sales (columns: id, shift id, total): with `whole`, every sale in the order of
// writing; else a stretch of the index on their times.
db::Statement period_sales_statement(db::Connection& conn, const Period& period, bool whole);

// Reads the period's counted sales whose shift counts, handing each to `take` with its statement (columns as
// above) and its shift's facts. With `ids`, every sale is read in the order of writing and the ids are kept
// there, sealed.
template <class Take>
void read_period_sales(db::Connection& conn, const Period& period, Shifts& shifts, SaleIds* ids, Take&& take) {
  {
    auto st = period_sales_statement(conn, period, ids != nullptr);
    while (st.step()) {
      const auto shift_id = st.opt_text_view(1);
      if (!shift_id) continue;
      const ShiftFacts& shift = shifts.of(*shift_id);
      if (!shift.counts) continue;
      if (ids)
        if (auto id = st.opt_text_view(0)) ids->add(*id);
      take(st, *shift_id, shift);
    }
  }
  if (ids) ids->seal();
}

}  // namespace varno::reports::queries
