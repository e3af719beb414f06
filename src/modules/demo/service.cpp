// The first-launch test and the demo reference data. Each table is counted just before its own inserts,
// so a table that already has rows contributes nothing and the others are still filled.
#include "modules/demo/service.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "core/log.h"
#include "core/ulid.h"
#include "modules/demo/queries.h"

namespace varno::demo::service {

namespace {

// Decides whether the reference tables are still untouched and fills the empty ones with built-in
// rows. Seeding passes each table's current count, its constant rows and an insert callback to one
// shared template, which either skips the table or inserts row by row. The returned numbers cover
// this call alone, so a second run on a filled database reports zeros.
constexpr std::string_view kTarget = "varno_lib::modules::demo::service";

constexpr std::array<std::string_view, 5> kCategories = {"Продукты питания", "Напитки", "Снеки", "Хозтовары", "Прочее"};
constexpr std::array<std::string_view, 4> kUnits = {"шт", "кг", "л", "уп"};
// Payment methods need the cash flag beside the name, so they use this pair where the other tables
// use plain strings.
struct DemoMethod {
  std::string_view name;
  bool is_cash;
};
constexpr std::array<DemoMethod, 3> kPaymentMethods = {DemoMethod{"Наличные", true}, DemoMethod{"Kaspi QR", false},
                                                       DemoMethod{"Банковская карта", false}};

// Inserts every row, each with a new id, when the table held none; answers how many were inserted.
template <class Rows, class Insert>
std::uint32_t fill_if_empty(std::int64_t existing, const Rows& rows, Insert insert) {
  // One existing row is enough to skip the table: with 1 unit present, none of the 4 demo units is
  // added and the answer is 0.
  if (existing != 0) return 0;
  std::uint32_t inserted = 0;
  for (const auto& row : rows) {
    insert(new_ulid(), row);
    ++inserted;
  }
  return inserted;
}

}  // namespace

bool check_first_launch(db::Pool& pool) {
  std::int64_t units = queries::count_units(pool);
  std::int64_t categories = queries::count_categories(pool);
  std::int64_t payment_methods = queries::count_payment_methods(pool);
  // All three must be zero: units=0, categories=2, payment_methods=0 gives false.
  bool is_first = units == 0 && categories == 0 && payment_methods == 0;
  log::debug(
      kTarget,
      fmt::format("[demo.check_first_launch] units={}, categories={}, payment_methods={} → is_first={}", units,
                  categories, payment_methods, is_first),
      {{"units", units}, {"categories", categories}, {"payment_methods", payment_methods}, {"is_first", is_first}});
  return is_first;
}

DemoSeedResult seed_demo_data(db::Pool& pool) {
  log::info(kTarget, "[demo.seed_demo_data] start");
  DemoSeedResult result;
  // The count is an argument, so it is taken before the template inserts anything. On an empty
  // database the three results end up as 5, 4 and 3.
  result.categories =
      fill_if_empty(queries::count_categories(pool), kCategories, [&](const std::string& id, auto name) {
        // The insert takes a std::string, and a string_view does not convert to one implicitly.
        queries::insert_demo_category(pool, id, std::string(name));
        log::debug(kTarget, "[demo.seed_demo_data] inserted category", {{"category_id", id}, {"name", name}});
      });
  result.units = fill_if_empty(queries::count_units(pool), kUnits, [&](const std::string& id, auto name) {
    queries::insert_demo_unit(pool, id, std::string(name));
    log::debug(kTarget, "[demo.seed_demo_data] inserted unit", {{"unit_id", id}, {"name", name}});
  });
  result.payment_methods =
      fill_if_empty(queries::count_payment_methods(pool), kPaymentMethods, [&](const std::string& id, auto m) {
        queries::insert_demo_payment_method(pool, id, std::string(m.name), m.is_cash);
        log::debug(kTarget, "[demo.seed_demo_data] inserted payment_method",
                   {{"pm_id", id}, {"name", m.name}, {"is_cash", m.is_cash}});
      });
  log::info(kTarget, "[demo.seed_demo_data] done",
            {{"categories", result.categories}, {"units", result.units}, {"payment_methods", result.payment_methods}});
  return result;
}

}  // namespace varno::demo::service
