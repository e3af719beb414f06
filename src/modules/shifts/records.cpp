// JSON writing and row decoding of the shift records, from one field table per record.
#include "modules/shifts/records.h"

#include "cmd/record_fields.h"

namespace varno::shifts {

namespace {

using cmd::field;

// Converts the shift records to JSON through tables that pair each key with a member. kShift
// serves both directions, so its order is also the column order a row must have. ShiftCloseSummary
// has no table and nests the JSON of its two parts.
constexpr auto kShift =
    cmd::fields(field("id", &Shift::id), field("userId", &Shift::user_id), field("openedAt", &Shift::opened_at),
                field("closedAt", &Shift::closed_at), field("status", &Shift::status));

constexpr auto kShiftTotals =
    cmd::fields(field("cashTotal", &ShiftTotals::cash_total), field("noncashTotal", &ShiftTotals::noncash_total),
                field("grandTotal", &ShiftTotals::grand_total), field("salesCount", &ShiftTotals::sales_count));

}  // namespace

ojson Shift::to_json() const { return cmd::write_record(*this, kShift); }

// Five columns are taken from index c onward in kShift's order; c = 2 reads columns 2 to 6.
Shift Shift::from_row(const db::Statement& st, int c) { return cmd::read_row<Shift>(st, c, kShift); }

ojson ShiftTotals::to_json() const { return cmd::write_record(*this, kShiftTotals); }

ojson ShiftCloseSummary::to_json() const { return ojson{{"shift", shift.to_json()}, {"totals", totals.to_json()}}; }

}  // namespace varno::shifts
