// The return service. Every check runs before the first write, inside the transaction, and a
// failure anywhere rolls the whole document back.
#include "modules/sales/returns_service.h"

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/decimal.h"
#include "core/log.h"
#include "core/text.h"
#include "core/ulid.h"
#include "db/error.h"
#include "modules/inventory/queries.h"
#include "modules/sales/amounts.h"
#include "modules/sales/returns_queries.h"
#include "modules/sales/sales_queries.h"

namespace varno::sales::service {

namespace {

// Records the full return of a sale: each sale line is copied into the return, its quantity goes
// back to stock, and the refunds must equal the sale's stored total. create_return runs
// return_body through db::run_document, and return_body owns the connection and the transaction.
// The two reads take a connection from the pool and open no transaction of their own.
constexpr const char* kTarget = "varno_lib::modules::sales::service";

// A refund payment after its amount was parsed and its method checked, so the insert loop has
// nothing left to validate.
struct Refund {
  std::string method_id;
  Decimal amount;
};

// The caller chooses only the sale, the shift and how the refund is split. Products, quantities,
// prices and the total come from the stored sale, so a partial return cannot be expressed here.
ReturnDetail return_body(db::Pool& pool, const std::string& sale_id, const std::string& shift_id,
                         const std::vector<CreateReturnPayment>& payments) {
  log::info(kTarget, fmt::format("[sales::service] create_return sale_id={} shift_id={} payments={}",
                                 quoted_input(sale_id), quoted_input(shift_id), payments.size()));
  auto conn = pool.acquire();
  // Immediate mode takes SQLite's write lock at the start. No other writer can then slip in
  // between the search for an earlier return and the insert, so two simultaneous requests cannot
  // both return one sale.
  db::Transaction tx(conn, db::Transaction::Mode::Immediate);
  log::debug(kTarget, "[FIX:return-atomic] transaction started");
  queries::ensure_shift_open(*conn, shift_id);
  SaleDetail sale = queries::get_sale_detail(*conn, sale_id);
  log::debug(kTarget, fmt::format("[sales::service] create_return: loaded sale lines={} total={}", sale.lines.size(),
                                  sale.sale.total));
  if (sale.sale.status == "cancelled") {
    log::warn(kTarget, fmt::format("[sales::service] create_return rejected: sale {} is cancelled", sale_id));
    throw AppError::validation("Нельзя оформить возврат по отмененной продаже");
  }
  // A return covers the whole sale, so a second one would restock and refund the same goods twice.
  if (auto earlier = queries::find_return_by_sale(*conn, sale_id)) {
    log::warn(kTarget, fmt::format("[sales::service] create_return rejected: sale {} already returned (return_id={})",
                                   sale_id, earlier->id));
    throw AppError::validation("По этой продаже уже оформлен возврат");
  }
  auto total = Decimal::parse(sale.sale.total);
  // An internal error and not a validation one, because this text comes from the stored sale and
  // not from the request.
  if (!total) throw AppError::internal("Некорректная сумма продажи: " + sale.sale.total);
  log::debug(kTarget, fmt::format("[sales::service] create_return return_total={}", total->to_string()));

  std::vector<Refund> refunds;
  for (const auto& p : payments) {
    auto amount = Decimal::parse(p.amount);
    if (!amount) throw AppError::validation("Некорректная сумма возврата: " + quoted_input(p.amount));
    queries::ensure_payment_method_active(*conn, p.payment_method_id);
    // An amount that changes when rounded to 2 places has too many decimals: 10.005 becomes 10.01
    // and is refused, 10.50 stays equal and passes. Zero passes as well.
    if (amount->is_negative() || amount->round_dp(2, RoundingMode::MidpointAwayFromZero) != *amount)
      throw AppError::validation("Некорректная сумма возврата");
    refunds.push_back({p.payment_method_id, *amount});
  }
  std::vector<Decimal> amounts;
  for (const auto& r : refunds) amounts.push_back(r.amount);
  Decimal paid = sum_amounts(amounts);
  // The match is exact: for a total of 30, refunds of 10 and 20 pass, while 29.99 or 30.01 in all
  // fails. The empty list is tested on its own, so a sale with total 0 still needs a refund entry,
  // which may be 0.
  if (refunds.empty() || paid != *total) {
    log::warn(kTarget, fmt::format("[sales::service] create_return payment mismatch: payments_total={} return_total={}",
                                   paid.to_string(), total->to_string()));
    throw AppError::validation("Сумма возврата не совпадает с суммой продажи");
  }

  std::string return_id = new_ulid();
  queries::insert_return(*conn, return_id, sale_id, shift_id, total->to_string());
  log::info(kTarget, fmt::format("[sales::service] return header inserted id={}", return_id));
  log::debug(kTarget, fmt::format("[sales::service] create_return inserting {} return lines", sale.lines.size()));
  for (const auto& line : sale.lines) {
    // The line total is copied from the sale and not computed again, so the return lines keep the
    // sale's own rounding.
    Decimal qty = inventory::queries::read_stored_decimal(line.quantity);
    Decimal price = inventory::queries::read_stored_decimal(line.price_per_unit);
    Decimal line_total = inventory::queries::read_stored_decimal(line.line_total);
    queries::insert_return_line(*conn, new_ulid(), return_id, line.id, line.product_id, qty.to_string(),
                                price.to_string(), line_total.to_string());
    // The movement is valued at the product's average cost as read now, inside this transaction,
    // not at a cost taken from the sale line.
    Decimal cost = queries::get_product_avg_cost(*conn, line.product_id);
    queries::insert_return_movement(*conn, new_ulid(), line.product_id, qty.to_string(), cost.to_string(), return_id);
    log::debug(kTarget,
               fmt::format("[sales::service] stock restored product_id={} qty={}", line.product_id, qty.to_string()));
  }
  for (const auto& r : refunds)
    queries::insert_return_payment(*conn, new_ulid(), return_id, r.method_id, r.amount.to_string());
  // Read before the commit: the same connection sees its own uncommitted rows, and if this read
  // throws, the return is not kept.
  ReturnDetail detail = queries::get_return_detail(*conn, return_id);
  log::info(kTarget, fmt::format("[sales::service] create_return complete return_id={} total={}", return_id,
                                 total->to_string()));
  tx.commit();
  log::info(kTarget, "[FIX:return-atomic] return committed");
  return detail;
}

}  // namespace

ReturnDetail create_return(db::Pool& pool, const std::string& sale_id, const std::string& shift_id,
                           const std::vector<CreateReturnPayment>& payments) {
  // Taking the connection also happens inside the lambda, so a failure to get one passes through
  // run_document like any other.
  return db::run_document("[FIX:return-atomic]", kTarget, "[sales::service] create_return failed",
                          [&] { return return_body(pool, sale_id, shift_id, payments); });
}

ReturnDetail get_return_detail(db::Pool& pool, const std::string& return_id) {
  auto conn = pool.acquire();
  return queries::get_return_detail(*conn, return_id);
}

std::vector<SaleReturn> list_sale_returns(db::Pool& pool, const std::string& sale_id) {
  auto conn = pool.acquire();
  std::vector<SaleReturn> out;
  // The sale itself is not looked up, so an unknown sale id gives an empty list and not NotFound.
  if (auto found = queries::find_return_by_sale(*conn, sale_id)) out.push_back(std::move(*found));
  return out;
}

}  // namespace varno::sales::service
