// The report statements. Each returns one row per stored sale, return, payment, line or movement;
// sums are formed by the services in exact decimals, never by SQLite.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/pool.h"

namespace varno::reports::queries {

struct RevenueEventRow {
  std::string total;
  bool is_return;
  std::string period;
  std::string shift_id, cashier_id, cashier_name, opened_at;
  std::optional<std::string> closed_at;
  std::string status;
};

struct PaymentEventRow {
  std::string method_id, name, amount;
  bool is_return;
};

struct ProductEventRow {
  std::string product_id, product_name;
  std::optional<std::string> barcode;
  std::string unit_name, quantity, total;
  bool is_return;
};

struct ProductStockRow {
  std::string product_id, product_name;
  std::optional<std::string> barcode;
  std::string unit_name, avg_cost, min_stock, quantity;
};

struct HistoryRow {
  std::string id, created_at, total, cashier_id, cashier_name;
  bool has_return;
  std::string status;
};

using OptText = std::optional<std::string>;

std::vector<RevenueEventRow> revenue_events(db::Connection& conn, const std::string& from, const std::string& to,
                                            const OptText& cashier_id);
std::vector<PaymentEventRow> payment_events(db::Connection& conn, const std::string& from, const std::string& to,
                                            const OptText& cashier_id);
std::vector<ProductEventRow> product_events(db::Connection& conn, const std::string& from, const std::string& to,
                                            const OptText& cashier_id);
std::vector<ProductStockRow> product_stock_rows(db::Pool& pool);
std::vector<HistoryRow> sales_history(db::Pool& pool, const std::string& from, const std::string& to,
                                      const OptText& cashier_id, const OptText& payment_method_id);

}  // namespace varno::reports::queries
