// JSON writing, JSON reading and row decoding of the sale records. The readers give the argument reader's
// exact texts; the writers keep the field order of each record, every key present.
#include "modules/sales/records.h"

#include "cmd/args.h"

namespace varno::sales {

using cmd::FieldKind;
using cmd::RecordReader;
using nlohmann::json;

namespace {

template <class T>
ojson json_list(const std::vector<T>& items) {
  ojson out = ojson::array();
  for (const auto& i : items) out.push_back(i.to_json());
  return out;
}

template <class T>
std::vector<T> read_records(const json& v) {
  return cmd::read_list<T>(v, [](const json& e) { return T::from_json(e); });
}

// Nested checks of a SaleDetail's fields, run where the reader meets them.
void check_sale(const json& v) { (void)SaleRecord::from_json(v); }
void check_lines(const json& v) { (void)read_records<SaleDetailLine>(v); }
void check_payments(const json& v) { (void)read_records<SaleDetailPayment>(v); }

}  // namespace

// ---- SaleRecord ----

ojson SaleRecord::to_json() const {
  return ojson{
      {"id", id},        {"shiftId", shift_id}, {"total", total}, {"createdAt", created_at}, {"hasReturn", has_return},
      {"status", status}};
}

SaleRecord SaleRecord::from_json(const json& v) {
  RecordReader r(v, "SaleRecord",
                 {{"id", FieldKind::Text},
                  {"shiftId", FieldKind::Text},
                  {"total", FieldKind::Text},
                  {"createdAt", FieldKind::Text},
                  {"hasReturn", FieldKind::Flag},
                  {"status", FieldKind::Text}});
  return {r.text(0), r.text(1), r.text(2), r.text(3), r.flag(4), r.text(5)};
}

SaleRecord SaleRecord::from_row(const db::Statement& st, int c) {
  return {st.text(c), st.text(c + 1), st.text(c + 2), st.text(c + 3), st.int64(c + 4) != 0, st.text(c + 5)};
}

// ---- SaleLine, SalePayment ----

ojson SaleLine::to_json() const {
  return ojson{{"id", id},
               {"saleId", sale_id},
               {"productId", product_id},
               {"quantity", quantity},
               {"pricePerUnit", price_per_unit},
               {"lineTotal", line_total}};
}

SaleLine SaleLine::from_row(const db::Statement& st, int c) {
  return {st.text(c), st.text(c + 1), st.text(c + 2), st.text(c + 3), st.text(c + 4), st.text(c + 5)};
}

ojson SalePayment::to_json() const {
  return ojson{{"id", id},
               {"saleId", sale_id},
               {"paymentMethodId", payment_method_id},
               {"amount", amount},
               {"amountTendered", amount_tendered}};
}

SalePayment SalePayment::from_row(const db::Statement& st, int c) {
  return {st.text(c), st.text(c + 1), st.text(c + 2), st.text(c + 3), st.text(c + 4)};
}

// ---- answers ----

ojson CreateSaleResult::to_json() const {
  return ojson{{"sale", sale.to_json()}, {"lines", json_list(lines)}, {"payments", json_list(payments)}};
}

ojson CancelSaleResult::to_json() const {
  return ojson{{"saleId", sale_id}, {"cancellationId", cancellation_id}, {"status", status}};
}

// ---- request records ----

CreateSaleLine CreateSaleLine::from_json(const json& v) {
  RecordReader r(v, "CreateSaleLine",
                 {{"productId", FieldKind::Text}, {"quantity", FieldKind::Text}, {"pricePerUnit", FieldKind::Text}});
  return {r.text(0), r.text(1), r.text(2)};
}

CreateSalePayment CreateSalePayment::from_json(const json& v) {
  RecordReader r(
      v, "CreateSalePayment",
      {{"paymentMethodId", FieldKind::Text}, {"amount", FieldKind::Text}, {"amountTendered", FieldKind::Text}});
  return {r.text(0), r.text(1), r.text(2)};
}

// ---- SaleDetail ----

ojson SaleDetailLine::to_json() const {
  return ojson{{"id", id},
               {"saleId", sale_id},
               {"productId", product_id},
               {"productName", product_name},
               {"unitName", unit_name},
               {"quantity", quantity},
               {"pricePerUnit", price_per_unit},
               {"lineTotal", line_total},
               {"productBarcode", product_barcode ? ojson(*product_barcode) : ojson(nullptr)}};
}

SaleDetailLine SaleDetailLine::from_json(const json& v) {
  RecordReader r(v, "SaleDetailLine",
                 {{"id", FieldKind::Text},
                  {"saleId", FieldKind::Text},
                  {"productId", FieldKind::Text},
                  {"productName", FieldKind::Text},
                  {"unitName", FieldKind::Text},
                  {"quantity", FieldKind::Text},
                  {"pricePerUnit", FieldKind::Text},
                  {"lineTotal", FieldKind::Text},
                  {"productBarcode", FieldKind::OptText}});
  return {r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6), r.text(7), r.opt_text(8)};
}

SaleDetailLine SaleDetailLine::from_row(const db::Statement& st, int c) {
  SaleDetailLine l;
  l.id = st.text(c);
  l.sale_id = st.text(c + 1);
  l.product_id = st.text(c + 2);
  l.product_name = st.text(c + 3);
  l.product_barcode = st.opt_text(c + 4);
  l.unit_name = st.text(c + 5);
  l.quantity = st.text(c + 6);
  l.price_per_unit = st.text(c + 7);
  l.line_total = st.text(c + 8);
  return l;
}

ojson SaleDetailPayment::to_json() const {
  return ojson{{"id", id},
               {"saleId", sale_id},
               {"paymentMethodId", payment_method_id},
               {"paymentMethodName", payment_method_name},
               {"amount", amount},
               {"amountTendered", amount_tendered}};
}

SaleDetailPayment SaleDetailPayment::from_json(const json& v) {
  RecordReader r(v, "SaleDetailPayment",
                 {{"id", FieldKind::Text},
                  {"saleId", FieldKind::Text},
                  {"paymentMethodId", FieldKind::Text},
                  {"paymentMethodName", FieldKind::Text},
                  {"amount", FieldKind::Text},
                  {"amountTendered", FieldKind::Text}});
  return {r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5)};
}

SaleDetailPayment SaleDetailPayment::from_row(const db::Statement& st, int c) {
  return {st.text(c), st.text(c + 1), st.text(c + 2), st.text(c + 3), st.text(c + 4), st.text(c + 5)};
}

ojson SaleDetail::to_json() const {
  return ojson{{"sale", sale.to_json()}, {"lines", json_list(lines)}, {"payments", json_list(payments)}};
}

SaleDetail SaleDetail::from_json(const json& v) {
  RecordReader r(v, "SaleDetail",
                 {{"sale", FieldKind::Any, check_sale},
                  {"lines", FieldKind::Any, check_lines},
                  {"payments", FieldKind::Any, check_payments}});
  return {SaleRecord::from_json(r.value(0)), read_records<SaleDetailLine>(r.value(1)),
          read_records<SaleDetailPayment>(r.value(2))};
}

}  // namespace varno::sales
