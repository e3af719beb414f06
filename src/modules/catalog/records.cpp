// Row readers and JSON writers of the catalog records.
#include "modules/catalog/records.h"

namespace varno::catalog {

namespace {

nlohmann::ordered_json opt_json(const std::optional<std::string>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json NamedRow::to_json() const { return {{"id", id}, {"name", name}, {"created_at", created_at}}; }

Unit Unit::from_row(const db::Statement& st) { return {{st.text(0), st.text(1), st.text(2)}}; }

Category Category::from_row(const db::Statement& st) { return {{st.text(0), st.text(1), st.text(2)}}; }

Supplier Supplier::from_row(const db::Statement& st) { return {st.text(0), st.text(1), st.opt_text(2), st.text(3)}; }

nlohmann::ordered_json Supplier::to_json() const {
  return {{"id", id}, {"name", name}, {"phone", opt_json(phone)}, {"created_at", created_at}};
}

PaymentMethod PaymentMethod::from_row(const db::Statement& st) {
  return {st.text(0), st.text(1), st.flag(2), st.flag(3), st.text(4)};
}

nlohmann::ordered_json PaymentMethod::to_json() const {
  return {{"id", id}, {"name", name}, {"is_cash", is_cash}, {"is_active", is_active}, {"created_at", created_at}};
}

Product Product::from_row(const db::Statement& st) {
  Product p;
  p.id = st.text(0);
  p.name = st.text(1);
  p.barcode = st.opt_text(2);
  p.unit_id = st.text(3);
  p.unit_name = st.text(4);
  p.category_id = st.opt_text(5);
  p.category_name = st.opt_text(6);
  p.avg_cost = st.text(7);
  p.price = st.text(8);
  p.min_stock = st.text(9);
  p.age_restricted = st.flag(10);
  p.is_active = st.flag(11);
  p.created_at = st.text(12);
  p.sales_count = st.int64(13);
  return p;
}

nlohmann::ordered_json Product::to_json() const {
  return {{"id", id},
          {"name", name},
          {"barcode", opt_json(barcode)},
          {"unit_id", unit_id},
          {"unit_name", unit_name},
          {"category_id", opt_json(category_id)},
          {"category_name", opt_json(category_name)},
          {"avg_cost", avg_cost},
          {"price", price},
          {"min_stock", min_stock},
          {"age_restricted", age_restricted},
          {"is_active", is_active},
          {"created_at", created_at},
          {"sales_count", sales_count}};
}

}  // namespace varno::catalog
