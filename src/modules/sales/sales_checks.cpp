// The sale checks, in the order the front end's messages rely on: lines, then (inside the transaction)
// shift, prices, active products, stock, payments and their total. The first failure ends the sale.
#include "modules/sales/sales_checks.h"

#include <fmt/format.h>

#include <unordered_map>

#include "core/app_error.h"
#include "core/document_bounds.h"
#include "core/log.h"
#include "core/text.h"
#include "modules/inventory/queries.h"
#include "modules/sales/amounts.h"
#include "modules/sales/sales_queries.h"

namespace varno::sales::checks {

namespace {
// Turns the text of a cart and its payments into checked decimals, or throws at the first failure.
// check_lines works without the database and yields the ValidCart that check_in_transaction then
// compares with stored data on the caller's connection. There the cart lines are merged per
// product, so the quantity bound and the stock are judged on what the whole cart asks for, not
// line by line.
constexpr const char* kTarget = "varno_lib::modules::sales::service";

// The requested quantity of each distinct product, in the order the cart first names them.
struct Requested {
  std::vector<std::pair<std::string, Decimal>> items;

  // The first mention of a product appends an entry, later ones add to it in place: lines A 2, B
  // 1, A 3 leave the items A 5, B 1.
  void add(const std::string& product_id, const Decimal& quantity) {
    auto it = index_.find(product_id);
    if (it == index_.end()) {
      index_.emplace(product_id, items.size());
      items.emplace_back(product_id, quantity);
      return;
    }
    auto sum = items[it->second].second.checked_add(quantity);
    // The bound is tested only after all lines are merged, so a sum that leaves the decimal range
    // has to be caught here.
    if (!sum) throw AppError::validation("Количество слишком велико");
    items[it->second].second = *sum;
  }

  // One product's quantity in one sale is bounded (core/document_bounds.h), so no stock or report sum
  // over the shop's sales can leave the decimal range.
  void require_within_bound() const {
    // A quantity equal to the bound still passes.
    for (const auto& item : items)
      if (item.second > bounds::max_quantity()) throw AppError::validation("Количество слишком велико");
  }

 private:
  // Maps a product id to its position in items. Positions stay valid because add only appends;
  // removing or sorting items would break them.
  std::unordered_map<std::string, std::size_t> index_;
};

// The default rounding mode does not matter: a non-zero digit past the second place is lost in any
// mode, so 1.005 differs from its rounded form and 1.50 does not.
bool has_more_than_two_places(const Decimal& d) { return d.round_dp(2) != d; }

// A price that went down is refused just like one that went up. Because of this equality, the
// totals check_lines computed from the cart's prices also hold for the catalog's.
void check_prices(db::Connection& conn, const ValidCart& cart) {
  for (const auto& line : cart.lines) {
    Decimal catalog = queries::get_active_product_price(conn, line.product_id);
    if (catalog != line.price) {
      log::warn(kTarget, "[FIX:sale-validation] catalog price changed", {{"product_id", line.product_id}});
      throw AppError::validation("Цена товара изменилась. Обновите корзину");
    }
  }
}

// Falls back to the id when no name is found, so the error text still points to a product.
std::string product_label(db::Connection& conn, const std::string& product_id) {
  return queries::get_product_name(conn, product_id).value_or(product_id);
}

// Compares the merged quantity: two lines of 3 against a stock of 5 fail as 6 wanted, though each
// line alone would fit.
void check_stock(db::Connection& conn, const Requested& requested, bool allow_negative_stock,
                 const inventory::StockBalance& balance) {
  const auto n = requested.items.size();
  // With the setting on, no stock is read at all; the warning is the only trace that the check was
  // skipped.
  if (allow_negative_stock) {
    log::warn(kTarget,
              fmt::format("[FIX:negative-stock-sale] stock check skipped by POS setting for {} unique products", n));
    return;
  }
  log::debug(kTarget, fmt::format("[sales::service] stock check: {} unique products", n));
  for (const auto& [product_id, want] : requested.items) {
    Decimal current = inventory::queries::get_current_stock(conn, product_id, &balance);
    log::debug(kTarget, fmt::format("[sales::service] stock check product_id={} current={} requested={}", product_id,
                                    current.to_string(), want.to_string()));
    // Tested before the shortage below so that a stock of zero or less is reported as 0 available;
    // a balance of -2 would otherwise appear in the message as a negative number.
    if (current <= Decimal()) {
      std::string name = product_label(conn, product_id);
      log::warn(kTarget, fmt::format("[sales::service] stock check failed (zero stock): product_id={} requested={}",
                                     product_id, want.to_string()));
      throw AppError::validation(
          fmt::format("Товар «{}» отсутствует на складе: доступно 0, нужно {}", name, want.to_string()));
    }
    if (current < want) {
      std::string name = product_label(conn, product_id);
      log::warn(kTarget,
                fmt::format("[sales::service] stock check failed (insufficient): product_id={} current={} requested={}",
                            product_id, current.to_string(), want.to_string()));
      throw AppError::validation(
          fmt::format("Недостаточно товара «{}»: доступно {}, нужно {}", name, current.to_string(), want.to_string()));
    }
  }
  log::info(kTarget, fmt::format("[sales::service] stock check passed for {} products", n));
}

ValidPayment check_payment(db::Connection& conn, const CreateSalePayment& p) {
  auto amount = Decimal::parse(p.amount);
  if (!amount) throw AppError::validation(fmt::format("Некорректная сумма оплаты: {}", quoted_input(p.amount)));
  // An empty tendered field means the exact amount was handed over, so tendered holds a value on
  // each path that reaches the comparisons below.
  std::optional<Decimal> tendered = amount;
  if (!p.amount_tendered.empty()) {
    tendered = Decimal::parse(p.amount_tendered);
    if (!tendered) throw AppError::validation("Некорректная внесённая сумма");
  }
  // Runs after both numbers are parsed, so a malformed number is reported ahead of a problem with
  // the method. The result decides whether change is possible.
  bool is_cash = queries::ensure_payment_method_active(conn, p.payment_method_id);
  // Only cash may be tendered above the amount: 100 for an amount of 80 passes for cash and fails
  // for another method. Less than the amount fails for both.
  bool invalid = amount->is_negative() || *tendered < *amount || has_more_than_two_places(*amount) ||
                 has_more_than_two_places(*tendered) || (!is_cash && *tendered != *amount);
  if (invalid) {
    log::warn(kTarget, "[FIX:sale-validation] invalid payment amount");
    throw AppError::validation("Некорректная сумма оплаты");
  }
  // The amount itself is bounded by the sale's total, which the payments must add up to.
  if (*tendered > bounds::max_sale_total()) throw AppError::validation("Сумма слишком велика");
  return {p.payment_method_id, *amount, *tendered};
}

}  // namespace

// Parses and prices each line in cart order and keeps repeated products as separate lines; they
// are merged later, for the quantity and stock checks.
ValidCart check_lines(const std::vector<CreateSaleLine>& lines) {
  if (lines.empty()) {
    log::warn(kTarget, "[sales::service] create_sale: empty lines");
    throw AppError::validation("Добавьте хотя бы один товар");
  }
  ValidCart cart;
  for (const auto& l : lines) {
    auto qty = Decimal::parse(l.quantity);
    if (!qty) throw AppError::validation(fmt::format("Некорректное количество: {}", quoted_input(l.quantity)));
    auto price = Decimal::parse(l.price_per_unit);
    if (!price) throw AppError::validation(fmt::format("Некорректная цена: {}", quoted_input(l.price_per_unit)));
    // A price of 0 is allowed, a quantity of 0 is not.
    if (*qty <= Decimal() || price->is_negative()) {
      log::warn(kTarget, "[FIX:sale-validation] invalid quantity or price");
      throw AppError::validation("Количество должно быть положительным, цена — неотрицательной");
    }
    // Each line is rounded by itself, with halves going away from zero: 3 × 0.335 = 1.005 becomes
    // 1.01. An empty result means the product does not fit the decimal type.
    auto product = qty->checked_mul_round(*price, 2, RoundingMode::MidpointAwayFromZero);
    if (!product) throw AppError::validation("Сумма слишком велика");
    Decimal line_total = product->normalize();
    log::debug(kTarget, fmt::format("[sales::service] line product_id={} qty={} price={} line_total={}", l.product_id,
                                    qty->to_string(), price->to_string(), line_total.to_string()));
    cart.lines.push_back({l.product_id, *qty, *price, line_total});
  }
  // The total adds the rounded lines and is not a rounding of the exact sum: two lines of 1.005
  // give 1.01 + 1.01 = 2.02, not 2.01. The printed lines therefore add up to the total.
  std::vector<Decimal> totals;
  for (const auto& l : cart.lines) totals.push_back(l.line_total);
  cart.total = sum_amounts(totals).normalize();
  // The bound of one sale (core/document_bounds.h) keeps every sum of many sales inside the decimal range.
  if (cart.total > bounds::max_sale_total()) throw AppError::validation("Сумма слишком велика");
  return cart;
}

// Needs the cart from check_lines, whose total is compared with the payments here. The result
// keeps the payments in the order given. The caller must write the sale in the same transaction,
// or the stock and prices checked here could change first.
std::vector<ValidPayment> check_in_transaction(db::Connection& conn, const std::string& shift_id, const ValidCart& cart,
                                               const std::vector<CreateSalePayment>& payments,
                                               bool allow_negative_stock, const inventory::StockBalance& balance) {
  log::debug(kTarget, "[FIX:sale-atomic] transaction started");
  queries::ensure_shift_open(conn, shift_id);
  check_prices(conn, cart);
  log::debug(kTarget, fmt::format("[sales::service] grand_total={}", cart.total.to_string()));

  Requested requested;
  for (const auto& l : cart.lines) requested.add(l.product_id, l.quantity);
  requested.require_within_bound();
  // Goes over distinct products, so one listed twice is looked up once. All of them must pass
  // before the first stock is read.
  for (const auto& item : requested.items) inventory::queries::ensure_product_active(conn, item.first);
  check_stock(conn, requested, allow_negative_stock, balance);

  std::vector<ValidPayment> valid;
  for (const auto& p : payments) valid.push_back(check_payment(conn, p));
  std::vector<Decimal> amounts;
  for (const auto& p : valid) amounts.push_back(p.amount);
  Decimal paid = sum_amounts(amounts);
  log::debug(kTarget, fmt::format("[sales::service] payments_total={}", paid.to_string()));
  // The sum takes amounts, not tendered money: cash of 100 handed over for 80 counts as 80. An
  // excess ends the sale just like a shortfall, and an empty list fails even when the total is 0.
  if (valid.empty() || paid != cart.total) {
    log::warn(kTarget, fmt::format("[sales::service] underpaid: payments_total={} grand_total={}", paid.to_string(),
                                   cart.total.to_string()));
    throw AppError::validation("Сумма оплаты не совпадает с суммой продажи");
  }
  return valid;
}

}  // namespace varno::sales::checks
