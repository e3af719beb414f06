// The inventory services. Documents validate every line before touching the database, then read stock and
// average cost and write their rows on the one connection of their "BEGIN IMMEDIATE" transaction, so no
// other writer comes between the read and the write, and a failure anywhere leaves nothing behind.
#include "modules/inventory/service.h"

#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/document_bounds.h"
#include "core/log.h"
#include "core/text.h"
#include "core/ulid.h"
#include "db/error.h"
#include "modules/catalog/validation.h"
#include "modules/inventory/queries.h"

namespace varno::inventory::service {

namespace {

// Goods receipts and write-offs turn request text into checked decimals, then write a document
// header, its lines and one journal movement for each change of stock. A receipt adds stock and
// recalculates the product's average cost line by line; a write-off merges its lines by product,
// checks them against stock and takes the quantity out at the current average. Both read the
// finished document back before they commit. The remaining functions are plain reads that take a
// connection from the pool and pass on the query's result.
constexpr std::string_view kTarget = "varno_lib::modules::inventory::service";

// Must be the last database step of a document. A failed commit is logged and rethrown, so the
// caller gets the error and not the detail it has already read.
void commit_document(db::Transaction& tx) {
  try {
    tx.commit();
  } catch (const db::DbError& e) {
    log::error(kTarget, "[FIX:inventory-atomic] commit failed", {{"error", e.what()}});
    throw;
  }
  log::info(kTarget, "[FIX:inventory-atomic] document committed");
}

// Throws Validation when the text is no decimal, with the message as a prefix to the quoted input.
// It checks no sign or range; callers do that next.
Decimal parse_or(const std::string& text, std::string_view message) {
  auto value = Decimal::parse(text);
  if (!value) throw AppError::validation(fmt::format("{}{}", message, quoted_input(text)));
  return *value;
}

// Zero is refused along with negative values. This matters to weighted_average, whose divisor
// stays above zero because the received quantity is positive.
void require_positive_quantity(const Decimal& quantity, std::string_view service, const std::string& product_id) {
  if (quantity > Decimal()) return;
  log::warn(kTarget, fmt::format("[inventory::service] {}: qty <= 0 for product {}", service, product_id));
  throw AppError::validation("Количество должно быть больше нуля");
}

template <class Line>
void require_lines(const std::vector<Line>& lines, std::string_view service) {
  if (!lines.empty()) return;
  log::warn(kTarget, fmt::format("[inventory::service] {}: empty lines", service));
  throw AppError::validation("Добавьте хотя бы одну строку");
}

// A request line after parsing: quantity above zero, cost from zero up to the allowed maximum.
struct ValidReceiptLine {
  std::string product_id;
  Decimal quantity;
  Decimal cost;
};

// A product's stock and average cost as a receipt's lines are applied to it, and what the receipt brings of it.
struct ProductRunning {
  std::string product_id;
  // The stock before the line being applied; it grows by each line's quantity once that line is
  // written.
  Decimal stock;
  Decimal avg;
  // Counts only this receipt's quantity, not earlier stock, because the quantity limit applies per
  // product and receipt.
  Decimal received;
};

AppError too_large() { return AppError::validation("Количество или стоимость слишком велики"); }

// The raw value serves the debug log only; the rounded one is stored and carried to the next line.
struct Average {
  Decimal raw;
  Decimal rounded;
};

// The weighted average after receiving q at cost c onto stock S at average A. Stock at or below zero
// (never received, or sold below zero) takes the entered cost: the old average weighs nothing.
Average weighted_average(const Decimal& stock, const Decimal& avg, const Decimal& q, const Decimal& c) {
  // With 10 in stock at 2.00 and 5 received at 3.50, the value is 20 + 17.50 = 37.50 and the
  // average 37.50 / 15 = 2.50. With stock at -3 the branch is skipped and the result is 3.50.
  Decimal raw = c;
  if (stock > Decimal()) {
    auto old_value = stock.checked_mul(avg);
    if (!old_value) throw too_large();
    auto new_value = q.checked_mul(c);
    if (!new_value) throw too_large();
    auto value = old_value->checked_add(*new_value);
    if (!value) throw too_large();
    auto quantity = stock.checked_add(q);
    if (!quantity) throw too_large();
    auto quotient = value->checked_div(*quantity);
    if (!quotient) throw too_large();
    raw = *quotient;
  }
  // Rounds to four places with ties going to the even digit: 1.00005 becomes 1.0000 and 1.00015
  // becomes 1.0002. An entered cost taken over unchanged is rounded here too.
  return {raw, raw.round_dp(4, RoundingMode::MidpointNearestEven)};
}

}  // namespace

GoodsReceiptDetail receive_goods(db::Pool& pool, const std::optional<std::string>& supplier_id,
                                 const std::optional<std::string>& notes, const std::vector<ReceiveGoodsLine>& lines) {
  return db::run_document("[FIX:receipt-atomic]", kTarget, "", [&] {
    log::info(kTarget, fmt::format("[inventory::service] receive_goods: {} lines, supplier={}", lines.size(),
                                   log::debug_form(supplier_id)));
    require_lines(lines, "receive_goods");
    std::vector<ValidReceiptLine> valid;
    valid.reserve(lines.size());
    // The whole request is checked before a connection is taken, so a bad last line costs no write
    // lock.
    for (const auto& line : lines) {
      Decimal quantity = parse_or(line.quantity, "Некорректное количество: ");
      Decimal cost = parse_or(line.cost_per_unit, "Некорректная цена поступления: ");
      require_positive_quantity(quantity, "receive_goods", line.product_id);
      // A cost of zero is accepted, for goods received free of charge; it lowers the average of
      // stock already held.
      if (cost < Decimal()) throw AppError::validation("Цена поступления не может быть отрицательной");
      if (cost > bounds::max_unit_cost()) throw too_large();
      valid.push_back({line.product_id, quantity, cost});
    }

    auto conn = pool.acquire();
    // Declared after the connection and so destroyed before it: the transaction ends while the
    // connection is still held.
    db::Transaction tx(conn, db::Transaction::Mode::Immediate);
    log::debug(kTarget, "[FIX:inventory-atomic] receipt transaction started");
    const std::string receipt_id = new_ulid();
    queries::create_receipt(*conn, receipt_id, catalog::service::trim_to_optional(supplier_id),
                            catalog::service::trim_to_optional(notes));
    log::info(kTarget, fmt::format("[inventory::service] receipt created id={}", receipt_id));

    // Each product's stock and average are read once, at its first line, and carried along as its lines
    // are applied: reading them again per line would sum the product's journal, this receipt's own rows
    // included, once for every line.
    std::vector<ProductRunning> running;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& line : valid) {
      // The map holds positions in the vector, since references would break when it grows. For
      // products A, B, A the positions are 0, 1, 0: the third line finds the existing entry and
      // reads nothing again.
      auto [it, fresh] = index.try_emplace(line.product_id, running.size());
      if (fresh) {
        queries::ensure_product_active(*conn, line.product_id);
        running.push_back({line.product_id, queries::get_current_stock(*conn, line.product_id),
                           queries::get_product_avg_cost(*conn, line.product_id), Decimal()});
      }
      // This reference is valid to the end of the pass, because nothing is added to the vector
      // after it is taken.
      ProductRunning& product = running[it->second];
      // One product's quantity in one receipt is bounded (core/document_bounds.h), like its cost, so no stock
      // sum, stock value or average over the shop's documents can leave the decimal range.
      auto received = product.received.checked_add(line.quantity);
      if (!received || *received > bounds::max_quantity()) throw too_large();
      product.received = *received;
      // Uses the stock before this line. Adding the quantity first would count it twice in the
      // divisor.
      Average avg = weighted_average(product.stock, product.avg, line.quantity, line.cost);
      log::debug(kTarget,
                 fmt::format("[inventory::service] avg_cost recalc product={} old={} new={} (raw={})", line.product_id,
                             product.avg.to_string(), avg.rounded.to_string(), avg.raw.to_string()));
      queries::insert_receipt_line(*conn, new_ulid(), receipt_id, line.product_id, line.quantity, line.cost);
      // The receipt line keeps the entered cost, while the movement carries the new average.
      queries::insert_movement(*conn, new_ulid(), line.product_id, line.quantity, avg.rounded, "receipt", receipt_id);
      queries::update_product_avg_cost(*conn, line.product_id, avg.rounded);
      // Prepares the next line of the same product. From zero stock, 10 at 2.00 gives average 2.00
      // and stock 10; another 10 at 4.00 then gives (20 + 40) / 20 = 3.00 and stock 20.
      auto stock = product.stock.checked_add(line.quantity);
      if (!stock) throw AppError::internal("Stock overflow");
      product.stock = *stock;
      product.avg = avg.rounded;
    }

    // Read before the commit, so that a failure to read the document back also undoes it.
    GoodsReceiptDetail detail = queries::get_receipt_with_lines(*conn, receipt_id);
    log::info(kTarget, fmt::format("[inventory::service] receive_goods completed receipt_id={}", receipt_id));
    commit_document(tx);
    return detail;
  });
}

WriteOffDetail write_off(db::Pool& pool, const std::optional<std::string>& reason,
                         const std::vector<WriteOffLine>& lines) {
  return db::run_document("[FIX:writeoff-atomic]", kTarget, "", [&] {
    log::info(kTarget, fmt::format("[inventory::service] write_off: {} lines", lines.size()));
    require_lines(lines, "write_off");
    std::vector<std::pair<std::string, Decimal>> valid;
    valid.reserve(lines.size());
    for (const auto& line : lines) {
      Decimal quantity = parse_or(line.quantity, "Некорректное количество: ");
      require_positive_quantity(quantity, "write_off", line.product_id);
      valid.emplace_back(line.product_id, quantity);
    }

    auto conn = pool.acquire();
    db::Transaction tx(conn, db::Transaction::Mode::Immediate);
    log::debug(kTarget, "[FIX:inventory-atomic] writeoff transaction started");

    // One line per product, in the order of first appearance, with the total of its request lines.
    std::vector<std::pair<std::string, Decimal>> merged;
    // Merging makes the stock check see the full demand. With 5 in stock, two lines of 3 would
    // each pass alone, but their total of 6 is refused.
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& [product_id, quantity] : valid) {
      auto [it, fresh] = index.try_emplace(product_id, merged.size());
      if (fresh) merged.emplace_back(product_id, Decimal());
      auto total = merged[it->second].second.checked_add(quantity);
      if (!total) throw AppError::validation("Количество слишком велико");
      merged[it->second].second = *total;
    }

    // Every product is checked before the first row is written. Writing off exactly what is in
    // stock is allowed and leaves zero.
    for (const auto& [product_id, total] : merged) {
      queries::ensure_product_active(*conn, product_id);
      Decimal stock = queries::get_current_stock(*conn, product_id);
      if (stock < total) {
        log::warn(kTarget, fmt::format("[inventory::service] write_off: insufficient stock product={} have={} need={}",
                                       product_id, stock.to_string(), total.to_string()));
        throw AppError::validation(fmt::format("Недостаточно товара на складе (product_id={}): есть {}, нужно {}",
                                               product_id, stock.to_string(), total.to_string()));
      }
    }

    const std::string writeoff_id = new_ulid();
    queries::create_writeoff(*conn, writeoff_id, catalog::service::trim_to_optional(reason));
    log::info(kTarget, fmt::format("[inventory::service] writeoff created id={}", writeoff_id));
    for (const auto& [product_id, total] : merged) {
      // Taking goods out does not change the average, so the cost is read for the movement and
      // never updated.
      Decimal cost = queries::get_product_avg_cost(*conn, product_id);
      queries::insert_writeoff_line(*conn, new_ulid(), writeoff_id, product_id, total);
      // The document line holds the positive quantity and the journal its negative: writing off 5
      // of 12 adds -5, and the sum becomes 7.
      queries::insert_movement(*conn, new_ulid(), product_id, total.negated(), cost, "writeoff", writeoff_id);
    }

    WriteOffDetail detail = queries::get_writeoff_with_lines(*conn, writeoff_id);
    log::info(kTarget, fmt::format("[inventory::service] write_off completed writeoff_id={}", writeoff_id));
    commit_document(tx);
    return detail;
  });
}

std::vector<StockLevel> get_stock_levels(db::Pool& pool, bool include_inactive) {
  log::debug(kTarget, "[inventory::service] get_stock_levels");
  auto conn = pool.acquire();
  // Uses the balance attached to the pool, unlike the documents above, which call
  // get_current_stock without one. The returned pointer lives until the call ends, so the
  // reference stays valid.
  return queries::get_stock_levels(*conn, *StockBalance::of(pool), include_inactive);
}

std::vector<ListedReceipt> list_receipts(db::Pool& pool) {
  log::debug(kTarget, "[inventory::service] list_receipts");
  auto conn = pool.acquire();
  return queries::list_receipts(*conn);
}

// An unknown id ends in the query's NotFound, not in an empty detail; get_writeoff_detail behaves
// the same way.
GoodsReceiptDetail get_receipt_detail(db::Pool& pool, const std::string& id) {
  log::debug(kTarget, fmt::format("[inventory::service] get_receipt_detail id={}", id));
  auto conn = pool.acquire();
  return queries::get_receipt_with_lines(*conn, id);
}

std::vector<WriteOff> list_writeoffs(db::Pool& pool) {
  log::debug(kTarget, "[inventory::service] list_writeoffs");
  auto conn = pool.acquire();
  return queries::list_writeoffs(*conn);
}

WriteOffDetail get_writeoff_detail(db::Pool& pool, const std::string& id) {
  log::debug(kTarget, fmt::format("[inventory::service] get_writeoff_detail id={}", id));
  auto conn = pool.acquire();
  return queries::get_writeoff_with_lines(*conn, id);
}

}  // namespace varno::inventory::service
