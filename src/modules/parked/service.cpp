// The parking service. Every line is checked before the first write, inside the transaction, and a failure
// anywhere rolls the whole cart back.
#include "modules/parked/service.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/decimal.h"
#include "core/log.h"
#include "core/ulid.h"
#include "db/error.h"
#include "modules/inventory/queries.h"
#include "modules/parked/queries.h"

namespace varno::parked::service {

namespace {

// Parked carts began inside the sales module; their log lines keep its targets.
constexpr const char* kTarget = "varno_lib::modules::sales::service";
constexpr const char* kQueriesTarget = "varno_lib::modules::sales::queries";

// Quantity times price, rounded to 2 places (halves away from zero), trailing zeros dropped.
std::string parked_line_total(const Decimal& qty, const Decimal& price) {
  auto product = qty.checked_mul_round(price, 2, RoundingMode::MidpointAwayFromZero);
  if (!product) throw AppError::validation("Сумма слишком велика");
  return product->normalize().to_string();
}

ParkedSaleSummary park_body(db::Pool& pool, const std::optional<std::string>& label,
                            std::vector<CreateParkedSaleLine> lines) {
  log::debug(kTarget, fmt::format("[parked_sales::service] parking sale lines={}", lines.size()));
  if (lines.empty()) {
    log::warn(kTarget, "[parked_sales::service] park_sale: empty lines");
    throw AppError::validation("Корзина пуста");
  }
  auto conn = pool.acquire();
  db::Transaction tx(conn, db::Transaction::Mode::Immediate);
  for (auto& line : lines) {
    auto qty = Decimal::parse(line.quantity);
    if (!qty) throw AppError::validation("Некорректное количество");
    auto price = Decimal::parse(line.price_per_unit);
    if (!price) throw AppError::validation("Некорректная цена");
    if (*qty <= Decimal() || price->is_negative()) {
      log::warn(kTarget, "[FIX:park-atomic] invalid parked line");
      throw AppError::validation("Некорректная строка корзины");
    }
    inventory::queries::ensure_product_active(*conn, line.product_id);
    line.line_total = parked_line_total(*qty, *price);
  }
  std::string id = new_ulid();
  log::debug(kQueriesTarget,
             fmt::format("[parked_sales::queries] insert_parked_sale id={} label={}", id, log::debug_form(label)));
  queries::insert_parked_sale(*conn, id, label);
  log::debug(kTarget, fmt::format("[parked_sales::service] parked_sale inserted id={}", id));
  for (const auto& line : lines) {
    std::string line_id = new_ulid();
    log::debug(kQueriesTarget,
               fmt::format("[parked_sales::queries] insert_parked_sale_line id={} parked_sale_id={} name={}", line_id,
                           id, line.name));
    queries::insert_parked_sale_line(*conn, line_id, id, line);
  }
  // The new cart alone, by its id: reading every parked cart here would hold the write lock longer the
  // more carts are kept.
  std::optional<ParkedSaleSummary> found = queries::find_parked_sale(*conn, id);
  if (!found) throw AppError::internal("parked_sale not found after insert: " + id);
  log::debug(kTarget, fmt::format("[parked_sales::service] park_sale complete id={} item_count={}", found->id,
                                  found->item_count));
  tx.commit();
  log::info(kTarget, "[FIX:park-atomic] parked sale committed");
  return *found;
}

}  // namespace

ParkedSaleSummary park_sale(db::Pool& pool, const std::optional<std::string>& label,
                            std::vector<CreateParkedSaleLine> lines) {
  return db::run_document("[FIX:park-atomic]", kTarget, "[parked_sales::service] park_sale failed",
                          [&] { return park_body(pool, label, std::move(lines)); });
}

std::vector<ParkedSaleSummary> list_parked_sales(db::Pool& pool) {
  auto conn = pool.acquire();
  return queries::list_parked_sales(*conn);
}

std::vector<ParkedSaleLine> get_parked_sale(db::Pool& pool, const std::string& id) {
  auto conn = pool.acquire();
  return queries::get_parked_sale_lines(*conn, id);
}

void delete_parked_sale(db::Pool& pool, const std::string& id) {
  auto conn = pool.acquire();
  queries::delete_parked_sale(*conn, id);
}

}  // namespace varno::parked::service
