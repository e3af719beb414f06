// The report statements. Sums are formed by the exact decimal functions (db/decimal_functions.h), inside SQLite
// per group or here per key, so a function answers one row per shift, method, product or period key.
// A period binds the half-open range of stored times of its local days (period_bounds): every writer stores
// "YYYY-MM-DDTHH:MM:SSZ", so that range holds exactly the rows stored from the first day's local midnight
// until the local midnight after the last day, and the index on the times serves it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool.h"
#include "modules/reports/foundations.h"

namespace varno::reports::queries {

using OptText = std::optional<std::string>;

// The stored time of the period's first instant and that of the first instant after it:
// `created_at >= first AND created_at < end` holds the stored times of the period's days. Where a bound
// falls on a UTC midnight it is written as the old date texts were (the day itself, and the last day with
// its last character raised), so that a zone without offset binds exactly what UTC dates bound.
struct PeriodBounds {
  std::string first, end;
};
PeriodBounds period_bounds(const Period& period);

// One shift's counted sales (is_return false) or counted returns (true) in a period.
struct ShiftEventsRow {
  std::string shift_id, cashier_id, cashier_name, opened_at;
  std::optional<std::string> closed_at;
  std::string status;
  bool is_return;
  std::string total;  // exact sum
  std::int64_t count;
};

// One period key's counted sales or returns; the key is the local date, or its first seven characters.
struct PeriodEventsRow {
  std::string period;
  bool is_return;
  std::string total;
};

// One payment method's counted sale payments or refunds.
struct MethodEventsRow {
  std::string method_id, name;
  bool is_return;
  std::string amount;
};

// One product's counted sale lines or return lines.
struct ProductEventsRow {
  std::string product_id, product_name;
  std::optional<std::string> barcode;
  std::string unit_name;
  bool is_return;
  std::string quantity, total;
};

// One active product with the sum of its stock journal ("0" without movements).
struct ProductStockRow {
  std::string product_id, product_name;
  std::optional<std::string> barcode;
  std::string unit_name, avg_cost, min_stock, quantity;
};

struct HistoryRow {
  std::string id, created_at, total, cashier_id, cashier_name;
  bool has_return;
  std::string status;
  // The status of the shift the sale was made in: a sale can be cancelled only while it is "open".
  std::string shift_status;
};

// The ids of a period's counted sales, for matching them against the rows of an index in sale id order.
class SaleIds {
 public:
  void add(std::string_view id);
  // Ends the adding: puts the ids in byte order (they mostly come so, in the order of writing).
  void seal();
  // Whether `id` is one of them. Ask in byte order, as an index on the sale id gives its rows (an id as often
  // as it comes), from the smallest again after restart().
  bool has(std::string_view id);
  void restart();

 private:
  std::string arena_;
  std::vector<std::size_t> ends_;
  std::vector<std::string_view> sorted_;
  std::size_t at_ = 0;
};

// The period's counted sales and returns summed per shift. With `ids`, and a period long enough for
// sale_parts_events to match them against whole indexes, also the ids of the counted sales whose shift counts
// (its user need not exist), sealed.
std::vector<ShiftEventsRow> shift_events(db::Connection& conn, const Period& period, const OptText& cashier_id,
                                         SaleIds* ids = nullptr);
// `month` keys by "YYYY-MM", else by "YYYY-MM-DD"; rows come in ascending key order.
std::vector<PeriodEventsRow> period_events(db::Connection& conn, const Period& period, bool month,
                                           const OptText& cashier_id);
// The rows of the period's payment methods and of its products, read together.
struct SalePartsRows {
  std::vector<MethodEventsRow> methods;
  std::vector<ProductEventsRow> products;
};
// `ids` are those shift_events gave for the same period and cashier.
SalePartsRows sale_parts_events(db::Connection& conn, const Period& period, const OptText& cashier_id, SaleIds& ids);
std::vector<ProductEventsRow> product_events(db::Connection& conn, const Period& period, const OptText& cashier_id);
// Rows in ascending product id order.
std::vector<ProductStockRow> product_stock(db::Pool& pool);
// The newest completed sales of the period that pass the filters, at most `limit`. A row whose stored total is
// not a decimal passes the amount bounds, so that the caller meets it where the walk of the rows would.
std::vector<HistoryRow> sales_history(db::Pool& pool, const Period& period, const OptText& cashier_id,
                                      const OptText& payment_method_id, const OptText& amount_min,
                                      const OptText& amount_max, std::int64_t limit);

}  // namespace varno::reports::queries
