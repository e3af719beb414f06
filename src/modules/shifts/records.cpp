// JSON writing and row decoding of the shift records.
#include "modules/shifts/records.h"

namespace varno::shifts {

ojson Shift::to_json() const {
  return ojson{{"id", id},
               {"userId", user_id},
               {"openedAt", opened_at},
               {"closedAt", closed_at ? ojson(*closed_at) : ojson(nullptr)},
               {"status", status}};
}

Shift Shift::from_row(const db::Statement& st, int c) {
  return {st.text(c), st.text(c + 1), st.text(c + 2), st.opt_text(c + 3), st.text(c + 4)};
}

ojson ShiftTotals::to_json() const {
  return ojson{{"cashTotal", cash_total},
               {"noncashTotal", noncash_total},
               {"grandTotal", grand_total},
               {"salesCount", sales_count}};
}

ojson ShiftCloseSummary::to_json() const { return ojson{{"shift", shift.to_json()}, {"totals", totals.to_json()}}; }

}  // namespace varno::shifts
