// The first-launch test and the demo reference data. Each table is counted just before its own inserts,
// so a table that already has rows contributes nothing and the others are still filled.
#include "modules/demo/service.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "core/log.h"
#include "core/ulid.h"
#include "modules/demo/queries.h"

namespace varno::demo::service {

namespace {

constexpr std::string_view kTarget = "varno_lib::modules::demo::service";

constexpr std::array<std::string_view, 5> kCategories = {"Продукты питания", "Напитки", "Снеки", "Хозтовары",
                                                         "Прочее"};
constexpr std::array<std::string_view, 4> kUnits = {"шт", "кг", "л", "уп"};
struct DemoMethod {
  std::string_view name;
  bool is_cash;
};
constexpr std::array<DemoMethod, 3> kPaymentMethods = {
    DemoMethod{"Наличные", true}, DemoMethod{"Kaspi QR", false}, DemoMethod{"Банковская карта", false}};

}  // namespace

bool check_first_launch(db::Pool& pool) {
  std::int64_t units = queries::count_units(pool);
  std::int64_t categories = queries::count_categories(pool);
  std::int64_t payment_methods = queries::count_payment_methods(pool);
  bool is_first = units == 0 && categories == 0 && payment_methods == 0;
  log::debug(kTarget,
             fmt::format("[demo.check_first_launch] units={}, categories={}, payment_methods={} → is_first={}", units,
                         categories, payment_methods, is_first),
             {{"units", units}, {"categories", categories}, {"payment_methods", payment_methods}, {"is_first", is_first}});
  return is_first;
}

DemoSeedResult seed_demo_data(db::Pool& pool) {
  log::info(kTarget, "[demo.seed_demo_data] start");
  DemoSeedResult result;
  if (queries::count_categories(pool) == 0) {
    for (auto name : kCategories) {
      std::string id = new_ulid();
      queries::insert_demo_category(pool, id, std::string(name));
      log::debug(kTarget, "[demo.seed_demo_data] inserted category", {{"category_id", id}, {"name", name}});
      ++result.categories;
    }
  }
  if (queries::count_units(pool) == 0) {
    for (auto name : kUnits) {
      std::string id = new_ulid();
      queries::insert_demo_unit(pool, id, std::string(name));
      log::debug(kTarget, "[demo.seed_demo_data] inserted unit", {{"unit_id", id}, {"name", name}});
      ++result.units;
    }
  }
  if (queries::count_payment_methods(pool) == 0) {
    for (const auto& m : kPaymentMethods) {
      std::string id = new_ulid();
      queries::insert_demo_payment_method(pool, id, std::string(m.name), m.is_cash);
      log::debug(kTarget, "[demo.seed_demo_data] inserted payment_method",
                 {{"pm_id", id}, {"name", m.name}, {"is_cash", m.is_cash}});
      ++result.payment_methods;
    }
  }
  log::info(kTarget, "[demo.seed_demo_data] done",
            {{"categories", result.categories}, {"units", result.units}, {"payment_methods", result.payment_methods}});
  return result;
}

}  // namespace varno::demo::service
