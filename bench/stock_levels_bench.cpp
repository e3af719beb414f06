// Times get_stock_levels through the real dispatcher on an existing database (one made by samplefill),
// each beside the same work done by the sqlite3 shell on that file (its time less a bare start of the
// shell): the first call, which reads the whole stock journal into the balance, beside the product list's
// statement and a read of the whole journal; the later calls, which read only the movements written since,
// beside the product list's statement and a read of the journal's rows above its last one.
// Usage: stock_levels_bench <db file> [runs]   (make the file first, e.g. samplefill --sales 250000 ...)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/command_table.h"
#include "cmd/dispatcher.h"
#include "cmd/session_state.h"
#include "core/log.h"
#include "db/init.h"
#include "shell_quote.h"
#include "timing.h"

namespace {

using varno::bench::Clock;
using varno::bench::shell_quote;
using varno::bench::Stats;
using varno::bench::time_runs;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <db file> [runs]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  if (!std::filesystem::exists(path)) {
    std::fprintf(stderr, "no such file: %s\n", path.c_str());
    return 2;
  }
  varno::log::set_filter("warn");

  auto state = std::make_shared<varno::AppState>();
  state->db_path = path;
  state->pool = varno::db::init_database(path);
  auto session = std::make_shared<varno::cmd::SessionState>();
  std::string user;  // get_stock_levels is open to any logged-in user
  {
    auto conn = state->pool->acquire();
    auto st = conn->prepare("SELECT id FROM users ORDER BY id LIMIT 1");
    if (st.step()) user = st.text(0);
  }
  if (user.empty()) {
    std::fprintf(stderr, "the database has no user\n");
    return 1;
  }
  session->set(user);
  varno::Dispatcher dispatcher(varno::command_registry());
  dispatcher.manage_session(session);
  dispatcher.manage_app_state(state);

  std::int64_t movements = 0, products = 0;
  {
    auto conn = state->pool->acquire();
    auto st = conn->prepare("SELECT (SELECT COUNT(*) FROM stock_movements), (SELECT COUNT(*) FROM products)");
    st.step();
    movements = st.int64(0);
    products = st.int64(1);
  }

  bool ok = true;
  auto first_at = Clock::now();
  varno::Reply last = dispatcher.call("get_stock_levels");  // builds the balance
  const double first_ms = varno::bench::ms_since(first_at);
  Stats command = time_runs(runs, [&] {
    last = dispatcher.call("get_stock_levels");
    ok = ok && last.ok;
  });
  const size_t rows = ok ? nlohmann::json::parse(last.json).size() : 0;
  if (!ok) {
    std::fprintf(stderr, "get_stock_levels failed\n");
    return 1;
  }

  const std::string list_sql =
      "SELECT p.id AS product_id, p.name AS product_name, p.barcode, u.name AS unit_name, '0' AS current_stock, "
      "p.avg_cost FROM products p JOIN units u ON u.id = p.unit_id WHERE p.is_active = 1 ORDER BY p.name; ";
  auto shell = [&](const std::string& sql) {
    return fmt::format("sqlite3 {} {} > /dev/null", shell_quote(path), shell_quote(sql));
  };
  const std::string whole = shell(list_sql + "SELECT rowid, product_id, quantity FROM stock_movements;");
  const std::string since = shell(list_sql +
                                  "SELECT rowid, product_id, quantity FROM stock_movements "
                                  "WHERE rowid > (SELECT MAX(rowid) FROM stock_movements);");
  const std::string start = shell("SELECT 1;");
  if (std::system(whole.c_str()) != 0) {
    std::fprintf(stderr, "the sqlite3 shell failed\n");
    return 1;
  }
  Stats bare_start = time_runs(runs, [&] { (void)std::system(start.c_str()); });
  Stats bare_whole = time_runs(runs, [&] { (void)std::system(whole.c_str()); });
  Stats bare_since = time_runs(runs, [&] { (void)std::system(since.c_str()); });
  const double whole_ms = bare_whole.median - bare_start.median, since_ms = bare_since.median - bare_start.median;

  std::printf("database: %s (%lld products, %lld movements)\n", path.c_str(), static_cast<long long>(products),
              static_cast<long long>(movements));
  std::printf("first get_stock_levels (dispatcher, builds the balance): %.1f ms, %zu rows\n", first_ms, rows);
  std::printf(
      "  sqlite3 shell, the list and the whole journal:         %.1f ms (median of %d, less a bare start "
      "of %.1f ms)\n",
      whole_ms, runs, bare_start.median);
  std::printf("later get_stock_levels (dispatcher): min %.1f ms, median %.1f ms, %d runs\n", command.min,
              command.median, runs);
  std::printf("  sqlite3 shell, the list and the rows written since:    %.1f ms\n", since_ms);
  std::printf("ratio (median, later calls): %.2fx (goal: within 1.5x)\n", command.median / since_ms);
  return 0;
}
