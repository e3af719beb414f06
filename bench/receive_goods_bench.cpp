// Times receive_goods through the real dispatcher on a fresh database: long receipts of one product (the
// lines meet that product's stock and average again and again) and a long receipt spread over many
// products, so the figures show how the cost of a receipt grows with its lines.
// Usage: receive_goods_bench [series ...]   where a series is LINES:PRODUCTS (defaults: 1000:1 4000:1
// 20000:1 20000:1000). Each series runs on its own new database file in a temporary folder.
#include <fmt/format.h>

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

namespace {

using Clock = std::chrono::steady_clock;

struct Series {
  int lines = 0;
  int products = 0;
};

// One receipt of `series.lines` lines over `series.products` products in turn, each product already in
// stock, on a new database; answers the time of the command alone, in seconds, or a negative number when
// it was refused.
double run(const Series& series) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / fmt::format("varno-receive-bench-{}", varno::new_ulid());
  fs::create_directories(dir);
  const std::string path = (dir / "varno.db").string();
  double seconds = -1;
  {
    auto state = std::make_shared<varno::AppState>();
    state->db_path = path;
    state->pool = varno::db::init_database(path);
    const std::string owner = varno::new_ulid();
    std::vector<std::string> products;
    {
      auto conn = state->pool->acquire();
      varno::db::Transaction tx(conn, varno::db::Transaction::Mode::Immediate);
      const std::string unit = varno::new_ulid();
      conn->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, 'Владелец', 'owner', '')", owner);
      conn->execute("INSERT INTO units (id, name) VALUES (?, 'шт')", unit);
      for (int i = 0; i < series.products; ++i) {
        products.push_back(varno::new_ulid());
        conn->execute("INSERT INTO products (id, name, unit_id, price, avg_cost) VALUES (?, ?, ?, '100', '60.50')",
                      products.back(), fmt::format("Товар {}", i), unit);
        conn->execute(
            "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type) "
            "VALUES (?, ?, '100', '60.50', 'receipt')",
            varno::new_ulid(), products.back());
      }
      tx.commit();
    }
    auto session = std::make_shared<varno::cmd::SessionState>();
    session->set(owner);
    varno::Dispatcher dispatcher(varno::command_registry());
    dispatcher.manage_session(session);
    dispatcher.manage_app_state(state);

    nlohmann::json lines = nlohmann::json::array();
    const char* costs[] = {"55", "61.25", "70.125", "58"};
    for (int i = 0; i < series.lines; ++i)
      lines.push_back({{"productId", products[static_cast<std::size_t>(i % series.products)]},
                       {"quantity", i % 3 == 0 ? "2.5" : "1"},
                       {"costPerUnit", costs[i % 4]}});
    const nlohmann::json args = {{"supplierId", nullptr}, {"notes", nullptr}, {"lines", lines}};
    const auto t0 = Clock::now();
    const auto reply = dispatcher.call("receive_goods", args);
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    if (reply.ok)
      seconds = elapsed;
    else
      std::fprintf(stderr, "receive_goods refused: %.300s\n", reply.json.c_str());
    state->pool->close();
  }
  fs::remove_all(dir);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Series> series;
  for (int i = 1; i < argc; ++i) {
    Series s;
    if (std::sscanf(argv[i], "%d:%d", &s.lines, &s.products) != 2 || s.lines < 1 || s.products < 1) {
      std::fprintf(stderr, "usage: receive_goods_bench [LINES:PRODUCTS ...]\n");
      return 2;
    }
    series.push_back(s);
  }
  if (series.empty()) series = {{1000, 1}, {4000, 1}, {20000, 1}, {20000, 1000}};
  varno::log::set_filter("error");
  for (const auto& s : series) {
    const double seconds = run(s);
    if (seconds < 0) return 1;
    std::printf("receive_goods, %6d lines over %4d product(s): %8.3f s, %7.1f us per line\n", s.lines, s.products,
                seconds, seconds * 1e6 / s.lines);
    std::fflush(stdout);
  }
  return 0;
}
