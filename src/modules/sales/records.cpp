// JSON writing, JSON reading and row decoding of the sale records. The readers give the argument reader's
// exact texts; the writers keep the field order of each record, every key present.
#include "modules/sales/records.h"

#include "cmd/args.h"
#include "cmd/json_array.h"
#include "cmd/record_fields.h"

namespace varno::sales {

using cmd::FieldKind;
using cmd::RecordReader;
using nlohmann::json;

namespace {

// Converts the sale records between JSON, database rows and structs. For most records one
// constexpr field table names the JSON keys and the members, and the shared cmd helpers walk it to
// write, to read JSON or to read a row. The composite answers are assembled by hand from their
// parts, and SaleDetail is read back through a RecordReader with nested checks. A table's order is
// therefore part of the contract: it must agree with the JSON layout and, where rows are read
// through it, with the column order of the queries.
template <class T>
std::vector<T> read_records(const json& v) {
  return cmd::read_list<T>(v, [](const json& e) { return T::from_json(e); });
}

// Nested checks of a SaleDetail's fields, run where the reader meets them.
void check_sale(const json& v) { (void)SaleRecord::from_json(v); }
// Reads the whole list and drops the result; only an exception from a bad element matters here.
void check_lines(const json& v) { (void)read_records<SaleDetailLine>(v); }
void check_payments(const json& v) { (void)read_records<SaleDetailPayment>(v); }

// ---- field tables ----

using cmd::field;

// One table serves three uses: writing, reading JSON and reading rows. Moving a field changes the
// key order of the output, the positions of the array form and the expected columns all at once,
// so the selecting queries would have to change with it.
constexpr auto kSaleRecord =
    cmd::fields(field("id", &SaleRecord::id), field("shiftId", &SaleRecord::shift_id),
                field("total", &SaleRecord::total), field("createdAt", &SaleRecord::created_at),
                field("hasReturn", &SaleRecord::has_return), field("status", &SaleRecord::status));

// Used for writing and for rows; stored lines are not read from JSON here.
constexpr auto kSaleLine =
    cmd::fields(field("id", &SaleLine::id), field("saleId", &SaleLine::sale_id),
                field("productId", &SaleLine::product_id), field("quantity", &SaleLine::quantity),
                field("pricePerUnit", &SaleLine::price_per_unit), field("lineTotal", &SaleLine::line_total));

constexpr auto kSalePayment =
    cmd::fields(field("id", &SalePayment::id), field("saleId", &SalePayment::sale_id),
                field("paymentMethodId", &SalePayment::payment_method_id), field("amount", &SalePayment::amount),
                field("amountTendered", &SalePayment::amount_tendered));

// Used only for writing, so its order matters just for the output.
constexpr auto kCancelSaleResult = cmd::fields(field("saleId", &CancelSaleResult::sale_id),
                                               field("cancellationId", &CancelSaleResult::cancellation_id),
                                               field("status", &CancelSaleResult::status));

// Used only for reading requests; the members are filled with texts and no decimal is parsed at
// this stage.
constexpr auto kCreateSaleLine =
    cmd::fields(field("productId", &CreateSaleLine::product_id), field("quantity", &CreateSaleLine::quantity),
                field("pricePerUnit", &CreateSaleLine::price_per_unit));

constexpr auto kCreateSalePayment = cmd::fields(field("paymentMethodId", &CreateSalePayment::payment_method_id),
                                                field("amount", &CreateSalePayment::amount),
                                                field("amountTendered", &CreateSalePayment::amount_tendered));

// The JSON order; the row reader below takes the barcode after the name, as the detail query selects it.
constexpr auto kSaleDetailLine =
    cmd::fields(field("id", &SaleDetailLine::id), field("saleId", &SaleDetailLine::sale_id),
                field("productId", &SaleDetailLine::product_id), field("productName", &SaleDetailLine::product_name),
                field("unitName", &SaleDetailLine::unit_name), field("quantity", &SaleDetailLine::quantity),
                field("pricePerUnit", &SaleDetailLine::price_per_unit), field("lineTotal", &SaleDetailLine::line_total),
                field("productBarcode", &SaleDetailLine::product_barcode));

// Unlike the detail line, this record has the same order in JSON and in its row, so one table
// covers both.
constexpr auto kSaleDetailPayment = cmd::fields(
    field("id", &SaleDetailPayment::id), field("saleId", &SaleDetailPayment::sale_id),
    field("paymentMethodId", &SaleDetailPayment::payment_method_id),
    field("paymentMethodName", &SaleDetailPayment::payment_method_name), field("amount", &SaleDetailPayment::amount),
    field("amountTendered", &SaleDetailPayment::amount_tendered));

}  // namespace

// ---- SaleRecord ----

ojson SaleRecord::to_json() const { return cmd::write_record(*this, kSaleRecord); }

SaleRecord SaleRecord::from_json(const json& v) { return cmd::read_record<SaleRecord>(v, "SaleRecord", kSaleRecord); }

// The argument c is the column where the record starts, so it can be read from the middle of a
// wider row.
SaleRecord SaleRecord::from_row(const db::Statement& st, int c) {
  return cmd::read_row<SaleRecord>(st, c, kSaleRecord);
}

// ---- SaleLine, SalePayment ----

ojson SaleLine::to_json() const { return cmd::write_record(*this, kSaleLine); }

SaleLine SaleLine::from_row(const db::Statement& st, int c) { return cmd::read_row<SaleLine>(st, c, kSaleLine); }

ojson SalePayment::to_json() const { return cmd::write_record(*this, kSalePayment); }

SalePayment SalePayment::from_row(const db::Statement& st, int c) {
  return cmd::read_row<SalePayment>(st, c, kSalePayment);
}

// ---- answers ----

ojson CreateSaleResult::to_json() const {
  // The record has no table because two of its parts are lists; the ordered JSON type keeps sale,
  // lines, payments in the order written.
  return ojson{{"sale", sale.to_json()}, {"lines", cmd::json_array(lines)}, {"payments", cmd::json_array(payments)}};
}

ojson CancelSaleResult::to_json() const { return cmd::write_record(*this, kCancelSaleResult); }

// ---- request records ----

CreateSaleLine CreateSaleLine::from_json(const json& v) {
  return cmd::read_record<CreateSaleLine>(v, "CreateSaleLine", kCreateSaleLine);
}

CreateSalePayment CreateSalePayment::from_json(const json& v) {
  return cmd::read_record<CreateSalePayment>(v, "CreateSalePayment", kCreateSalePayment);
}

// ---- SaleDetail ----

ojson SaleDetailLine::to_json() const { return cmd::write_record(*this, kSaleDetailLine); }

SaleDetailLine SaleDetailLine::from_json(const json& v) {
  return cmd::read_record<SaleDetailLine>(v, "SaleDetailLine", kSaleDetailLine);
}

// Written out by hand because the row has the barcode fifth, while the field table has it last.
// Reading through the table would put the barcode into the unit name and shift each later field by
// one. Starting at column 0, the barcode is 4, the unit 5 and the line total 8.
SaleDetailLine SaleDetailLine::from_row(const db::Statement& st, int c) {
  SaleDetailLine l;
  l.id = st.text(c);
  l.sale_id = st.text(c + 1);
  l.product_id = st.text(c + 2);
  l.product_name = st.text(c + 3);
  // The one nullable column: a product without a barcode gives an empty optional, not an empty
  // text.
  l.product_barcode = st.opt_text(c + 4);
  l.unit_name = st.text(c + 5);
  l.quantity = st.text(c + 6);
  l.price_per_unit = st.text(c + 7);
  l.line_total = st.text(c + 8);
  return l;
}

ojson SaleDetailPayment::to_json() const { return cmd::write_record(*this, kSaleDetailPayment); }

SaleDetailPayment SaleDetailPayment::from_json(const json& v) {
  return cmd::read_record<SaleDetailPayment>(v, "SaleDetailPayment", kSaleDetailPayment);
}

SaleDetailPayment SaleDetailPayment::from_row(const db::Statement& st, int c) {
  return cmd::read_row<SaleDetailPayment>(st, c, kSaleDetailPayment);
}

ojson SaleDetail::to_json() const {
  // Has the same three keys that from_json below asks for; rename them in both places or a written
  // detail no longer reads back.
  return ojson{{"sale", sale.to_json()}, {"lines", cmd::json_array(lines)}, {"payments", cmd::json_array(payments)}};
}

SaleDetail SaleDetail::from_json(const json& v) {
  // The fields are declared as Any, and the check functions do the real validation while the
  // reader walks the input. A bad nested record is thus reported where it is met, not after the
  // outer record is complete.
  RecordReader r(v, "SaleDetail",
                 {{"sale", FieldKind::Any, check_sale},
                  {"lines", FieldKind::Any, check_lines},
                  {"payments", FieldKind::Any, check_payments}});
  // The indexes 0, 1 and 2 follow the order of the field list above. The nested records are parsed
  // a second time here, since the checks discarded what they read.
  return {SaleRecord::from_json(r.value(0)), read_records<SaleDetailLine>(r.value(1)),
          read_records<SaleDetailPayment>(r.value(2))};
}

}  // namespace varno::sales
