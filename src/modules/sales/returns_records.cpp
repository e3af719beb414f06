// JSON forms and readers of the return records, from one field table per record.
#include "modules/sales/returns_records.h"

#include "cmd/json_array.h"
#include "cmd/record_fields.h"

namespace varno::sales {

namespace {

using cmd::field;

// Each record's JSON and its columns, in the same order.
constexpr auto kSaleReturn = cmd::fields(field("id", &SaleReturn::id), field("saleId", &SaleReturn::sale_id),
                                         field("shiftId", &SaleReturn::shift_id), field("total", &SaleReturn::total),
                                         field("createdAt", &SaleReturn::created_at));

// The order must match the SELECT over return_lines in get_return_detail. productName and unitName
// are filled from its joins and are not columns of return_lines, so a query without those joins
// cannot feed this table.
constexpr auto kReturnLine =
    cmd::fields(field("id", &ReturnLine::id), field("returnId", &ReturnLine::return_id),
                field("saleLineId", &ReturnLine::sale_line_id), field("productId", &ReturnLine::product_id),
                field("productName", &ReturnLine::product_name), field("unitName", &ReturnLine::unit_name),
                field("quantity", &ReturnLine::quantity), field("pricePerUnit", &ReturnLine::price_per_unit),
                field("lineTotal", &ReturnLine::line_total));

constexpr auto kReturnPayment = cmd::fields(
    field("id", &ReturnPayment::id), field("returnId", &ReturnPayment::return_id),
    field("paymentMethodId", &ReturnPayment::payment_method_id),
    field("paymentMethodName", &ReturnPayment::payment_method_name), field("amount", &ReturnPayment::amount));

// Used for input alone. The order matters for the array form: ["pm1", "10.50"] gives
// payment_method_id "pm1" and amount "10.50".
constexpr auto kCreateReturnPayment = cmd::fields(field("paymentMethodId", &CreateReturnPayment::payment_method_id),
                                                  field("amount", &CreateReturnPayment::amount));

}  // namespace

ojson SaleReturn::to_json() const { return cmd::write_record(*this, kSaleReturn); }

// Reading starts at column 0, so a query must select the record's columns first, with nothing
// ahead of them.
SaleReturn SaleReturn::from_row(const db::Statement& st) { return cmd::read_row<SaleReturn>(st, 0, kSaleReturn); }

ojson ReturnLine::to_json() const { return cmd::write_record(*this, kReturnLine); }

ReturnLine ReturnLine::from_row(const db::Statement& st) { return cmd::read_row<ReturnLine>(st, 0, kReturnLine); }

ojson ReturnPayment::to_json() const { return cmd::write_record(*this, kReturnPayment); }

ReturnPayment ReturnPayment::from_row(const db::Statement& st) {
  return cmd::read_row<ReturnPayment>(st, 0, kReturnPayment);
}

// Each inner pair starts with a string, which is what makes nlohmann build an object here and not
// an array. The ordered type keeps the keys as written: ret, lines, payments.
ojson ReturnDetail::to_json() const {
  return {{"ret", ret.to_json()}, {"lines", cmd::json_array(lines)}, {"payments", cmd::json_array(payments)}};
}

// The amount stays text at this point; return_body parses it and refuses a malformed, negative or
// over-precise one.
CreateReturnPayment CreateReturnPayment::from_json(const nlohmann::json& v) {
  return cmd::read_record<CreateReturnPayment>(v, "CreateReturnPayment", kCreateReturnPayment);
}

}  // namespace varno::sales
