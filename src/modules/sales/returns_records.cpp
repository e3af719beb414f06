// JSON forms and readers of the return records.
#include "modules/sales/returns_records.h"

#include "cmd/args.h"

namespace varno::sales {

ojson SaleReturn::to_json() const {
  return {{"id", id}, {"saleId", sale_id}, {"shiftId", shift_id}, {"total", total}, {"createdAt", created_at}};
}

SaleReturn SaleReturn::from_row(const db::Statement& st) {
  return {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)};
}

ojson ReturnLine::to_json() const {
  return {{"id", id},
          {"returnId", return_id},
          {"saleLineId", sale_line_id},
          {"productId", product_id},
          {"productName", product_name},
          {"unitName", unit_name},
          {"quantity", quantity},
          {"pricePerUnit", price_per_unit},
          {"lineTotal", line_total}};
}

ojson ReturnPayment::to_json() const {
  return {{"id", id},
          {"returnId", return_id},
          {"paymentMethodId", payment_method_id},
          {"paymentMethodName", payment_method_name},
          {"amount", amount}};
}

ojson ReturnDetail::to_json() const {
  ojson l = ojson::array(), p = ojson::array();
  for (const auto& x : lines) l.push_back(x.to_json());
  for (const auto& x : payments) p.push_back(x.to_json());
  return {{"ret", ret.to_json()}, {"lines", std::move(l)}, {"payments", std::move(p)}};
}

CreateReturnPayment CreateReturnPayment::from_json(const nlohmann::json& v) {
  cmd::RecordReader r(v, "CreateReturnPayment",
                      {{"paymentMethodId", cmd::FieldKind::Text}, {"amount", cmd::FieldKind::Text}});
  return {r.text(0), r.text(1)};
}

}  // namespace varno::sales
