// The rows of a samplefill run: reference data with opening stock, the shift calendar, and the sales with
// their cancellations and returns. Every function writes on the run's connection inside its transaction
// (it opens none) and lets the SQL layer's DbError of the first failed insert propagate.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/decimal.h"
#include "db/sqlite.h"
#include "options.h"
#include "rng.h"

namespace varno::samplefill {

struct SeedProduct {
  std::string id;
  Decimal cost;
  Decimal price;
  std::string cost_text, price_text;  // as bound, made once per product
};

struct ReferenceData {
  std::vector<std::string> cashier_ids;         // creation order
  std::vector<SeedProduct> products;            // creation order
  std::vector<std::string> payment_method_ids;  // table order: Cash, Card, Kaspi QR, Halyk QR
};

// One list of shift ids per day from the first date, each in cashier creation order.
using ShiftCalendar = std::vector<std::vector<std::string>>;

struct RunSummary {
  std::uint64_t users = 0, categories = 0, products = 0, shifts = 0, sales = 0, sale_lines = 0, payments = 0,
                returns = 0, cancellations = 0;
};

struct GeneratedSaleLine {
  std::string id;
  const SeedProduct* product;
  Decimal quantity;
  Decimal line_total;
};

// Decimals as bound: rounded to 2 places (ties to even), written with the places the value carries.
std::string decimal_text(const Decimal& d);
// cost × markup ÷ 100, exact, rounded to 2 places.
Decimal product_price(std::uint64_t cost, std::uint64_t markup);
// price × quantity rounded to 2 places; the places of the product are kept (2 × 151.5 = 303.0).
Decimal line_total(const Decimal& price, const Decimal& quantity);
// "YYYY-MM-DDTHH:MM:SSZ" of the given day at midnight plus `seconds`.
std::string format_day_offset(std::int64_t day, std::uint64_t seconds);
// The characters 0-9 of a text, in order.
std::string digits_only(std::string_view s);

// A second from the first date's midnight to the last date's 23:59:59: (time text, day index). One draw.
std::pair<std::string, std::uint64_t> random_sale_timestamp(const GeneratorOptions& o, SeededRng& rng);
// 1 to 4 lines; 1 + 2 × lines draws.
std::vector<GeneratedSaleLine> build_sale_lines(const std::vector<SeedProduct>& products, SeededRng& rng);

ReferenceData write_reference_data(db::Connection& conn, const GeneratorOptions& o, const std::string& tag,
                                   SeededRng& rng);
ShiftCalendar write_shifts(db::Connection& conn, const GeneratorOptions& o,
                           const std::vector<std::string>& cashier_ids);
RunSummary generate_sales(db::Connection& conn, const GeneratorOptions& o, SeededRng& rng,
                          const ShiftCalendar& calendar, const std::vector<SeedProduct>& products,
                          const std::vector<std::string>& payment_method_ids);

}  // namespace varno::samplefill
