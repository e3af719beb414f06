// Times create_sale of a 5-line cart through the real dispatcher on a database that already holds many
// sales, beside the same rows written by a bare loop of prepared inserts in one transaction per sale on
// the same file, and prints the median and 99th percentile of both and their ratio.
// Usage: create_sale_bench [db file to create] [existing sales] [timed sales] [unclaimed]   (defaults: a temp
// file, 250000, 1000). The file is filled by plain SQL first, so the figures do not depend on samplefill. As
// the program does, it claims the file's write-ahead log (keeping its record beside the file); "unclaimed"
// leaves that out, to show what the record costs a sale.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "cmd/dispatcher.h"
#include "cmd/session_state.h"
#include "core/log.h"
#include "core/ulid.h"
#include "db/init.h"
#include "db/wal_guard.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kProducts = 200;
constexpr int kLines = 5;
constexpr int kSalesPerShift = 500;

struct Shop {
  std::string user, cash, shift;
  std::vector<std::string> products;
};

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// The rows of one recorded 5-line sale, written directly: header, each line with its movement, one payment.
void write_sale_rows(varno::db::Connection& conn, const std::string& shift, const std::string& cash,
                     const std::vector<std::string>& cart) {
  using varno::new_ulid;
  std::string sale = new_ulid();
  conn.execute("INSERT INTO sales (id, shift_id, total) VALUES (?, ?, '500')", sale, shift);
  for (const auto& p : cart) {
    conn.execute(
        "INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) "
        "VALUES (?, ?, ?, '1', '100', '100')",
        new_ulid(), sale, p);
    conn.execute(
        "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id) "
        "VALUES (?, ?, '-1', '60.50', 'sale', ?)",
        new_ulid(), p, sale);
  }
  conn.execute(
      "INSERT INTO sale_payments (id, sale_id, payment_method_id, amount, amount_tendered) "
      "VALUES (?, ?, ?, '500', '500')",
      new_ulid(), sale, cash);
}

// The cart of the n-th sale: 5 products in turn.
std::vector<std::string> cart_of(const Shop& shop, int n) {
  std::vector<std::string> cart;
  for (int l = 0; l < kLines; ++l) cart.push_back(shop.products[(n * kLines + l) % kProducts]);
  return cart;
}

// A cashier, a unit, a cash method, products with plenty of stock, and `sales` sales of 5 lines each in
// closed shifts, then one open shift for the timed sales.
Shop fill(varno::db::Pool& pool, int sales) {
  using varno::new_ulid;
  Shop shop{new_ulid(), new_ulid(), new_ulid(), {}};
  auto conn = pool.acquire();
  varno::db::Transaction tx(conn, varno::db::Transaction::Mode::Immediate);
  std::string unit = new_ulid();
  conn->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, 'Кассир', 'cashier', '')", shop.user);
  conn->execute("INSERT INTO units (id, name) VALUES (?, 'шт')", unit);
  conn->execute("INSERT INTO payment_methods (id, name, is_cash) VALUES (?, 'Наличные', 1)", shop.cash);
  for (int i = 0; i < kProducts; ++i) {
    shop.products.push_back(new_ulid());
    conn->execute("INSERT INTO products (id, name, unit_id, price, avg_cost) VALUES (?, ?, ?, '100', '60.50')",
                  shop.products.back(), fmt::format("Товар {}", i), unit);
    conn->execute(
        "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type) "
        "VALUES (?, ?, '1000000000', '60.50', 'receipt')",
        new_ulid(), shop.products.back());
  }
  std::string shift;
  for (int s = 0; s < sales; ++s) {
    if (s % kSalesPerShift == 0) {
      shift = new_ulid();
      conn->execute(
          "INSERT INTO shifts (id, user_id, status, closed_at) VALUES (?, ?, 'closed', '2024-01-01T00:00:00Z')", shift,
          shop.user);
    }
    write_sale_rows(*conn, shift, shop.cash, cart_of(shop, s));
  }
  conn->execute("INSERT INTO shifts (id, user_id) VALUES (?, ?)", shop.shift, shop.user);
  tx.commit();
  return shop;
}

// One sale's rows in a transaction of their own, as create_sale commits them.
void bare_sale(varno::db::Pool& pool, const Shop& shop, const std::vector<std::string>& cart) {
  auto conn = pool.acquire();
  varno::db::Transaction tx(conn, varno::db::Transaction::Mode::Immediate);
  write_sale_rows(*conn, shop.shift, shop.cash, cart);
  tx.commit();
}

// Alternates create_sale through the dispatcher with the bare inserts of the same cart, so that both meet
// the same file and the same cache. False when a sale is refused.
bool run_series(varno::Dispatcher& dispatcher, varno::db::Pool& pool, const Shop& shop, int timed,
                std::vector<double>& command_ms, std::vector<double>& bare_ms) {
  for (int i = 0; i < timed; ++i) {
    std::vector<std::string> cart = cart_of(shop, i);
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& p : cart) lines.push_back({{"productId", p}, {"quantity", "1"}, {"pricePerUnit", "100"}});
    nlohmann::json args = {
        {"shiftId", shop.shift},
        {"lines", lines},
        {"payments",
         nlohmann::json::array({{{"paymentMethodId", shop.cash}, {"amount", "500"}, {"amountTendered", "1000"}}})},
        {"allowNegativeStock", false}};
    auto t = Clock::now();
    auto reply = dispatcher.call("create_sale", args);
    command_ms.push_back(ms_since(t));
    if (!reply.ok) {
      std::fprintf(stderr, "create_sale failed: %s\n", reply.json.c_str());
      return false;
    }
    t = Clock::now();
    bare_sale(pool, shop, cart);
    bare_ms.push_back(ms_since(t));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::path path = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "varno-create-sale-bench.db";
  const int existing = argc > 2 ? std::atoi(argv[2]) : 250000;
  const int timed = argc > 3 ? std::max(10, std::atoi(argv[3])) : 1000;
  const bool claimed = !(argc > 4 && std::string(argv[4]) == "unclaimed");
  if (argc > 1 && fs::exists(path)) {
    std::fprintf(stderr, "%s exists; give the path of a new file\n", path.c_str());
    return 2;
  }
  for (const char* suffix : {"", "-journal", "-wal", "-shm", "-wal-id"}) fs::remove(path.string() + suffix);
  varno::log::set_filter("error");
  if (claimed) varno::db::claim_write_ahead_log(path.string());
  std::printf("write-ahead log %s\n", claimed ? "claimed, as the program does" : "unclaimed");

  auto state = std::make_shared<varno::AppState>();
  state->db_path = path.string();
  state->pool = varno::db::init_database(path.string());
  auto t0 = Clock::now();
  Shop shop = fill(*state->pool, existing);
  std::printf("filled %d sales of %d lines in %.1f s (%s)\n", existing, kLines, ms_since(t0) / 1000, path.c_str());

  auto session = std::make_shared<varno::cmd::SessionState>();
  session->set(shop.user);
  varno::Dispatcher dispatcher(varno::command_registry());
  dispatcher.manage_session(session);
  dispatcher.manage_app_state(state);

  // Once with the stock check the default setting asks for, once with selling below zero allowed (no
  // stock read), to tell the stock query's share from the rest.
  for (const char* setting : {"true", "false"}) {
    {
      auto conn = state->pool->acquire();
      conn->execute("INSERT OR REPLACE INTO store_settings (key, value) VALUES ('block_zero_stock', ?)",
                    std::string(setting));
    }
    std::vector<double> command_ms, bare_ms;
    if (!run_series(dispatcher, *state->pool, shop, timed, command_ms, bare_ms)) return 1;
    double cm = percentile(command_ms, 0.5), c99 = percentile(command_ms, 0.99);
    double bm = percentile(bare_ms, 0.5), b99 = percentile(bare_ms, 0.99);
    std::printf("block_zero_stock=%s\n", setting);
    std::printf("  create_sale (5 lines), %d sales: median %.3f ms, p99 %.3f ms\n", timed, cm, c99);
    std::printf("  bare inserts, one transaction per sale, %d sales: median %.3f ms, p99 %.3f ms\n", timed, bm, b99);
    std::printf("  ratio: median %.2fx, p99 %.2fx (goal: within 2x)\n", cm / bm, c99 / b99);
  }
  state->pool->close();
  for (const char* suffix : {"", "-journal", "-wal", "-shm", "-wal-id"}) fs::remove(path.string() + suffix);
  return 0;
}
