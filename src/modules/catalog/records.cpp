// Row readers and JSON writers of the catalog records, both from one field table per record: the
// queries select the columns in field order.
#include "modules/catalog/records.h"

#include "cmd/record_fields.h"

namespace varno::catalog {

namespace {

using cmd::field;

// Unit and Category share this table because its member pointers belong to their common base,
// NamedRow. Position matters as much as name: the first field takes the first selected column, so
// a field added here needs its column at the same place in the selects of both tables.
constexpr auto kNamedRow =
    cmd::fields(field("id", &NamedRow::id), field("name", &NamedRow::name), field("created_at", &NamedRow::created_at));

constexpr auto kSupplier = cmd::fields(field("id", &Supplier::id), field("name", &Supplier::name),
                                       field("phone", &Supplier::phone), field("created_at", &Supplier::created_at));

constexpr auto kPaymentMethod = cmd::fields(
    field("id", &PaymentMethod::id), field("name", &PaymentMethod::name), field("is_cash", &PaymentMethod::is_cash),
    field("is_active", &PaymentMethod::is_active), field("created_at", &PaymentMethod::created_at));

// Fields pair with columns by position, not by name: avg_cost is eighth here, so the eighth
// selected column fills it. Since avg_cost, price and min_stock are all strings, swapping two of
// them in a select would still compile and run, with one amount answered under another's key.
constexpr auto kProduct = cmd::fields(
    field("id", &Product::id), field("name", &Product::name), field("barcode", &Product::barcode),
    field("unit_id", &Product::unit_id), field("unit_name", &Product::unit_name),
    field("category_id", &Product::category_id), field("category_name", &Product::category_name),
    field("avg_cost", &Product::avg_cost), field("price", &Product::price), field("min_stock", &Product::min_stock),
    field("age_restricted", &Product::age_restricted), field("is_active", &Product::is_active),
    field("created_at", &Product::created_at), field("sales_count", &Product::sales_count));

}  // namespace

// Units and categories inherit this writer, so a member added to Unit or Category alone would not
// reach the JSON until it had a table and a writer of its own.
nlohmann::ordered_json NamedRow::to_json() const { return cmd::write_record(*this, kNamedRow); }

Unit Unit::from_row(const db::Statement& st) { return cmd::read_row<Unit>(st, 0, kNamedRow); }

Category Category::from_row(const db::Statement& st) { return cmd::read_row<Category>(st, 0, kNamedRow); }

Supplier Supplier::from_row(const db::Statement& st) { return cmd::read_row<Supplier>(st, 0, kSupplier); }

nlohmann::ordered_json Supplier::to_json() const { return cmd::write_record(*this, kSupplier); }

PaymentMethod PaymentMethod::from_row(const db::Statement& st) {
  return cmd::read_row<PaymentMethod>(st, 0, kPaymentMethod);
}

nlohmann::ordered_json PaymentMethod::to_json() const { return cmd::write_record(*this, kPaymentMethod); }

Product Product::from_row(const db::Statement& st) { return cmd::read_row<Product>(st, 0, kProduct); }

nlohmann::ordered_json Product::to_json() const { return cmd::write_record(*this, kProduct); }

}  // namespace varno::catalog
