// JSON forms and reader of the parked cart records.
#include "modules/parked/records.h"

#include "cmd/args.h"

namespace varno::parked {

CreateParkedSaleLine CreateParkedSaleLine::from_json(const nlohmann::json& v) {
  cmd::RecordReader r(v, "CreateParkedSaleLine",
                      {{"productId", cmd::FieldKind::Text},
                       {"name", cmd::FieldKind::Text},
                       {"quantity", cmd::FieldKind::Text},
                       {"pricePerUnit", cmd::FieldKind::Text},
                       {"lineTotal", cmd::FieldKind::Text}});
  return {r.text(0), r.text(1), r.text(2), r.text(3), r.text(4)};
}

ojson ParkedSaleSummary::to_json() const {
  return {{"id", id},
          {"label", label ? ojson(*label) : ojson(nullptr)},
          {"itemCount", item_count},
          {"createdAt", created_at}};
}

ojson ParkedSaleLine::to_json() const {
  return {{"id", id},
          {"parkedSaleId", parked_sale_id},
          {"productId", product_id},
          {"name", name},
          {"quantity", quantity},
          {"pricePerUnit", price_per_unit},
          {"lineTotal", line_total}};
}

}  // namespace varno::parked
