// JSON forms, JSON reader and row readers of the parked cart records, each from one field table.
#include "modules/parked/records.h"

#include "cmd/record_fields.h"

namespace varno::parked {

namespace {

using cmd::field;

// Ties every record member to its JSON key in one table, so the JSON and row functions below share
// a single definition. Cart lines from the front end enter through from_json; summaries and stored
// lines are filled by from_row and leave through to_json. A key renamed here changes the command
// boundary at once.
constexpr auto kCreateParkedSaleLine = cmd::fields(
    field("productId", &CreateParkedSaleLine::product_id), field("name", &CreateParkedSaleLine::name),
    field("quantity", &CreateParkedSaleLine::quantity), field("pricePerUnit", &CreateParkedSaleLine::price_per_unit),
    field("lineTotal", &CreateParkedSaleLine::line_total));

// The order counts as well as the keys: from_row takes the columns from index 0 in this order, so
// a SELECT for it must yield id, label, item count, creation time.
constexpr auto kParkedSaleSummary =
    cmd::fields(field("id", &ParkedSaleSummary::id), field("label", &ParkedSaleSummary::label),
                field("itemCount", &ParkedSaleSummary::item_count), field("createdAt", &ParkedSaleSummary::created_at));

// Seven fields in the order of the SELECT's columns; inserting one in the middle shifts all later
// columns unless the statement changes with it.
constexpr auto kParkedSaleLine =
    cmd::fields(field("id", &ParkedSaleLine::id), field("parkedSaleId", &ParkedSaleLine::parked_sale_id),
                field("productId", &ParkedSaleLine::product_id), field("name", &ParkedSaleLine::name),
                field("quantity", &ParkedSaleLine::quantity), field("pricePerUnit", &ParkedSaleLine::price_per_unit),
                field("lineTotal", &ParkedSaleLine::line_total));

}  // namespace

CreateParkedSaleLine CreateParkedSaleLine::from_json(const nlohmann::json& v) {
  return cmd::read_record<CreateParkedSaleLine>(v, "CreateParkedSaleLine", kCreateParkedSaleLine);
}

ojson ParkedSaleSummary::to_json() const { return cmd::write_record(*this, kParkedSaleSummary); }

ParkedSaleSummary ParkedSaleSummary::from_row(const db::Statement& st) {
  return cmd::read_row<ParkedSaleSummary>(st, 0, kParkedSaleSummary);
}

ojson ParkedSaleLine::to_json() const { return cmd::write_record(*this, kParkedSaleLine); }

ParkedSaleLine ParkedSaleLine::from_row(const db::Statement& st) {
  return cmd::read_row<ParkedSaleLine>(st, 0, kParkedSaleLine);
}

}  // namespace varno::parked
