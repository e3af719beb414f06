// Sale recording and cancellation. The checks and the writes share one "BEGIN IMMEDIATE" transaction, so
// the write lock is held from the first check to the commit; any failure drops the transaction, which
// rolls it back before the connection serves anything else.
#include "modules/sales/sales_service.h"

#include <fmt/format.h>

#include <unordered_map>

#include "core/app_error.h"
#include "core/log.h"
#include "core/ulid.h"
#include "db/error.h"
#include "modules/inventory/stock_balance.h"
#include "modules/sales/sales_checks.h"
#include "modules/sales/sales_queries.h"
#include "modules/settings/queries.h"

namespace varno::sales::service {

namespace {
constexpr const char* kTarget = "varno_lib::modules::sales::service";

// Runs one insert step of a sale; a failure is logged as the rollback of that step and answered converted.
template <class F>
auto insert_step(const char* step, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const db::DbError& e) {
    AppError err = db::from_db_error(e);
    log::warn(kTarget, fmt::format("[sales::service] rollback: {} failed: {}", step, err.display()));
    throw err;
  }
}
CreateSaleResult record_sale(db::Pool& pool, const std::string& shift_id, const std::vector<CreateSaleLine>& lines,
                             const std::vector<CreateSalePayment>& payments, bool allow_negative_stock) {
  log::info(kTarget,
            fmt::format("[sales::service] create_sale shift_id={} lines={} payments={} allow_negative_stock={}",
                        shift_id, lines.size(), payments.size(), allow_negative_stock));
  checks::ValidCart cart = checks::check_lines(lines);

  auto balance = inventory::StockBalance::of(pool);
  auto conn = pool.acquire();
  // Before the write lock: the stock check inside then reads only the rows written since (the first sale of
  // a run reads the whole journal here once). A journal row that cannot be read, or a balance that another
  // thread is still building, leaves the check to sum the sold products' own rows, as it would without it.
  try {
    balance->catch_up_unless_building(*conn);
  } catch (const std::exception& e) {
    log::debug(kTarget, fmt::format("[sales::service] stock balance not brought up to date: {}", e.what()));
  }
  db::Transaction tx(conn, db::Transaction::Mode::Immediate);
  auto valid_payments = checks::check_in_transaction(*conn, shift_id, cart, payments, allow_negative_stock, *balance);

  std::unordered_map<std::string, Decimal> avg_costs;
  for (const auto& l : cart.lines)
    if (!avg_costs.count(l.product_id))
      avg_costs.emplace(l.product_id, queries::get_product_avg_cost(*conn, l.product_id));
  log::debug(kTarget, fmt::format("[sales::service] collected avg_costs for {} products", avg_costs.size()));

  const std::string sale_id = new_ulid();
  log::debug(kTarget, fmt::format("[sales::service] transaction begin lines={} payments={}", cart.lines.size(),
                                  valid_payments.size()));
  CreateSaleResult result;
  result.sale = insert_step("insert_sale",
                            [&] { return queries::insert_sale_tx(*conn, sale_id, shift_id, cart.total.to_string()); });
  log::info(kTarget, fmt::format("[sales::service] sale inserted id={}", sale_id));

  for (const auto& l : cart.lines) {
    result.lines.push_back(insert_step("insert_sale_line", [&] {
      return queries::insert_sale_line_tx(*conn, new_ulid(), sale_id, l.product_id, l.quantity.to_string(),
                                          l.price.to_string(), l.line_total.to_string());
    }));
    auto cost = avg_costs.find(l.product_id);
    std::string neg_qty = l.quantity.negated().to_string();
    insert_step("insert_sale_movement", [&] {
      queries::insert_sale_movement_tx(*conn, new_ulid(), l.product_id, neg_qty,
                                       cost == avg_costs.end() ? Decimal().to_string() : cost->second.to_string(),
                                       sale_id);
    });
    log::debug(kTarget, fmt::format("[sales::service] stock movement product_id={} neg_qty={}", l.product_id, neg_qty));
  }
  for (const auto& p : valid_payments) {
    result.payments.push_back(insert_step("insert_sale_payment", [&] {
      return queries::insert_sale_payment_tx(*conn, new_ulid(), sale_id, p.payment_method_id, p.amount.to_string(),
                                             p.tendered.to_string());
    }));
  }

  try {
    tx.commit();
  } catch (const db::DbError& e) {
    log::warn(kTarget, fmt::format("[sales::service] transaction commit failed: {}", e.what()));
    throw db::from_db_error(e);
  }
  log::info(kTarget, fmt::format("[sales::service] transaction committed sale_id={} lines={} payments={}", sale_id,
                                 result.lines.size(), result.payments.size()));
  return result;
}

CancelSaleResult record_cancellation(db::Pool& pool, const std::string& sale_id,
                                     const std::optional<std::string>& reason) {
  log::info(kTarget, fmt::format("[sales::service] cancel_sale requested sale_id={} reason={}", sale_id,
                                 log::debug_form(reason)));
  auto conn = pool.acquire();
  db::Transaction tx(conn, db::Transaction::Mode::Immediate);
  log::debug(kTarget, "[FIX:cancellation-atomic] transaction started");

  SaleDetail detail = queries::get_sale_detail(*conn, sale_id);
  if (detail.sale.has_return) {
    log::warn(kTarget, fmt::format("[sales::service] cancel_sale rejected: sale_id={} already has return", sale_id));
    throw AppError::validation("Нельзя отменить продажу, по которой уже оформлен возврат");
  }
  queries::ensure_shift_open(*conn, detail.sale.shift_id);
  // The detail was read inside this transaction, whose write lock no other writer passes: its status is
  // the stored one.
  if (detail.sale.status == "cancelled") {
    log::warn(kTarget, fmt::format("[sales::service] cancel_sale rejected: sale_id={} already cancelled", sale_id));
    throw AppError::validation("Продажа уже отменена");
  }

  const std::string cancellation_id = new_ulid();
  queries::insert_sale_cancellation_tx(*conn, cancellation_id, sale_id, reason);
  for (const auto& line : detail.lines) {
    auto qty = Decimal::parse(line.quantity);
    if (!qty)
      throw AppError::internal(fmt::format("Некорректное количество в строке продажи {}: {}", line.id, line.quantity));
    Decimal cost = queries::get_product_avg_cost(*conn, line.product_id);
    queries::insert_cancellation_movement_tx(*conn, new_ulid(), line.product_id, qty->to_string(), cost.to_string(),
                                             cancellation_id);
    log::debug(kTarget, fmt::format("[sales::service] cancel_sale restored stock product_id={} qty={}", line.product_id,
                                    qty->to_string()));
  }
  queries::mark_sale_cancelled_tx(*conn, sale_id, reason);
  tx.commit();
  log::info(kTarget, fmt::format("[sales::service] cancel_sale completed sale_id={} cancellation_id={} lines={}",
                                 sale_id, cancellation_id, detail.lines.size()));
  return {sale_id, cancellation_id, "cancelled"};
}

}  // namespace

CreateSaleResult create_sale(db::Pool& pool, const std::string& shift_id, const std::vector<CreateSaleLine>& lines,
                             const std::vector<CreateSalePayment>& payments) {
  // The stored setting decides, never the front end's flag; it is read before the sale's span opens.
  bool allow_negative_stock = !settings::queries::get_block_zero_stock(pool);
  return db::run_document("[FIX:sale-atomic]", kTarget, "",
                          [&] { return record_sale(pool, shift_id, lines, payments, allow_negative_stock); });
}

SaleDetail get_sale_detail(db::Pool& pool, const std::string& sale_id) {
  auto conn = pool.acquire();
  return queries::get_sale_detail(*conn, sale_id);
}

std::vector<SaleRecord> list_shift_sales(db::Pool& pool, const std::string& shift_id) {
  return queries::list_shift_sales(pool, shift_id);
}

CancelSaleResult cancel_sale(db::Pool& pool, const std::string& sale_id, const std::optional<std::string>& reason) {
  return db::run_document("[FIX:cancellation-atomic]", kTarget, "",
                          [&] { return record_cancellation(pool, sale_id, reason); });
}

}  // namespace varno::sales::service
