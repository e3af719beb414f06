// Times get_products on a large catalog: the command through the real dispatcher (its first call, which
// counts every sale line once, and the calls after it, which count only the lines written since), its
// statement alone, the list as it was counted before in one grouped statement (whose answer must be the
// command's, byte for byte), a bare "SELECT product_id, COUNT(*) FROM sale_lines GROUP BY product_id" on
// the same file, and (with --per-product) the same list counted by one subquery per product. Prints the
// figures, and the process's peak resident size while the dispatcher's calls ran.
// Usage: get_products_bench [--products N] [--lines M] [--runs R] [--per-product [K]] [--db FILE]
//   --per-product K times the per-product count over the first K products only and scales it to all of
//   them (its cost grows with products x sale lines; on a large file the full run takes many minutes).
//   Without --db it generates a synthetic catalog and sale lines in a temporary file (removed at the end);
//   with --db it uses that file as it is (e.g. one made by samplefill).
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <time.h>

#include "app/command_table.h"
#include "cmd/dispatcher.h"
#include "cmd/json_array.h"
#include "cmd/session_state.h"
#include "core/log.h"
#include "core/ulid.h"
#include "db/init.h"
#include "memory.h"
#include "modules/catalog/queries.h"
#include "timing.h"

namespace {

using Clock = std::chrono::steady_clock;

using varno::bench::peak_memory_mb;
using varno::bench::reset_peak_memory;
using varno::bench::resident_memory_mb;
using varno::bench::Stats;
using varno::bench::time_runs;

// The list as it would be with one count per product (what the grouped count replaces), over the
// products whose rowid is at most ?1.
constexpr const char* kPerProduct =
    "SELECT p.id, p.name, p.barcode, p.unit_id, u.name AS unit_name, p.category_id, c.name AS category_name, "
    "p.avg_cost, p.price, p.min_stock, p.age_restricted, p.is_active, p.created_at, "
    "COALESCE((SELECT COUNT(*) FROM sale_lines WHERE product_id = p.id), 0) AS sales_count "
    "FROM products p JOIN units u ON u.id = p.unit_id LEFT JOIN categories c ON c.id = p.category_id "
    "WHERE p.rowid <= ?1 ORDER BY p.name";

// The list counted in one grouped pass over sale_lines, as the command's statement did before its counts
// were kept in memory.
constexpr const char* kGrouped =
    "SELECT p.id, p.name, p.barcode, p.unit_id, u.name AS unit_name, p.category_id, c.name AS category_name, "
    "p.avg_cost, p.price, p.min_stock, p.age_restricted, p.is_active, p.created_at, "
    "COALESCE(sl.sales_count, 0) AS sales_count "
    "FROM products p JOIN units u ON u.id = p.unit_id LEFT JOIN categories c ON c.id = p.category_id "
    "LEFT JOIN (SELECT product_id, COUNT(*) AS sales_count FROM sale_lines GROUP BY product_id) sl "
    "ON sl.product_id = p.id ORDER BY p.name";

template <class... A>
std::int64_t step_all(varno::db::Pool& pool, const char* sql, const A&... binds) {
  auto conn = pool.acquire();
  auto st = conn->prepare(sql);
  st.bind_all(binds...);
  std::int64_t rows = 0;
  while (st.step()) ++rows;
  return rows;
}

// Products with every fourth one uncategorised and every tenth inactive; sale lines spread over the
// products by a fixed multiplicative hash (so runs are comparable), four lines to a sale.
void generate(varno::db::Pool& pool, long products, long lines, const std::string& owner) {
  auto conn = pool.acquire();
  varno::db::Transaction tx(conn, varno::db::Transaction::Mode::Immediate);
  conn->execute("INSERT INTO units (id, name) VALUES ('U', 'шт')");
  conn->execute("INSERT INTO categories (id, name) VALUES ('C', 'Прочее')");
  conn->execute("INSERT INTO shifts (id, user_id) VALUES ('SH', ?)", owner);
  conn->execute(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1) "
      "INSERT INTO products (id, name, barcode, unit_id, category_id, price, is_active) "
      "SELECT printf('P%08d', i), printf('Товар %d', (i * 7919) % ?1), printf('48%011d', i), 'U', "
      "CASE WHEN i % 4 = 0 THEN NULL ELSE 'C' END, '100', CASE WHEN i % 10 = 9 THEN 0 ELSE 1 END FROM n",
      static_cast<std::int64_t>(products));
  conn->execute(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1) "
      "INSERT INTO sales (id, shift_id, total) SELECT printf('S%09d', i), 'SH', '100' FROM n",
      static_cast<std::int64_t>((lines + 3) / 4));
  conn->execute(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1) "
      "INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) "
      "SELECT printf('L%09d', i), printf('S%09d', i / 4), printf('P%08d', (i * 2654435761) % ?2), '1', '100', '100' "
      "FROM n",
      static_cast<std::int64_t>(lines), static_cast<std::int64_t>(products));
  tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
  long products = 1000, lines = 1000000;
  int runs = 5;
  long per_product = 0;  // products the per-product count runs over; -1 for all
  std::string db_file;
  for (int i = 1; i < argc; ++i) {
    auto arg = [&](const char* name) { return std::strcmp(argv[i], name) == 0 && i + 1 < argc; };
    if (arg("--products"))
      products = std::atol(argv[++i]);
    else if (arg("--lines"))
      lines = std::atol(argv[++i]);
    else if (arg("--runs"))
      runs = std::max(1, std::atoi(argv[++i]));
    else if (arg("--db"))
      db_file = argv[++i];
    else if (std::strcmp(argv[i], "--per-product") == 0)
      per_product =
          i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0])) ? std::atol(argv[++i]) : -1;
    else {
      std::fprintf(stderr, "usage: %s [--products N] [--lines M] [--runs R] [--per-product [K]] [--db FILE]\n",
                   argv[0]);
      return 2;
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show up as they are measured
  varno::log::set_filter("error");

  std::filesystem::path dir;
  if (db_file.empty()) {
    dir = std::filesystem::temp_directory_path() / ("varno-get-products-bench-" + varno::new_ulid());
    std::filesystem::create_directories(dir);
    db_file = (dir / "varno.db").string();
  }
  int code = 0;
  {
    auto state = std::make_shared<varno::AppState>();
    state->db_path = db_file;
    state->pool = varno::db::init_database(db_file);
    std::string owner;
    if (!dir.empty()) {
      owner = varno::new_ulid();
      state->pool->acquire()->execute(
          "INSERT INTO users (id, name, role, pin_hash) VALUES (?, 'Владелец', 'owner', '')", owner);
      auto t0 = Clock::now();
      generate(*state->pool, products, lines, owner);
      std::printf("generated %ld products and %ld sale lines in %.1f s\n", products, lines,
                  std::chrono::duration<double>(Clock::now() - t0).count());
    } else {
      auto conn = state->pool->acquire();
      auto st = conn->prepare("SELECT id FROM users ORDER BY role = 'owner' DESC, id LIMIT 1");
      if (st.step()) owner = st.text(0);
    }
    auto session = std::make_shared<varno::cmd::SessionState>();
    session->set(owner);
    varno::Dispatcher dispatcher(varno::command_registry());
    dispatcher.manage_session(session);
    dispatcher.manage_app_state(state);

    auto& pool = *state->pool;
    const std::int64_t n_products = step_all(pool, "SELECT id FROM products");
    const std::int64_t n_lines = step_all(pool, "SELECT id FROM sale_lines");
    std::printf("database: %s (%lld products, %lld sale lines)\n", db_file.c_str(), static_cast<long long>(n_products),
                static_cast<long long>(n_lines));

    const char* kBare = "SELECT product_id, COUNT(*) FROM sale_lines GROUP BY product_id";
    step_all(pool, kBare);  // warm the page cache
    Stats bare = time_runs(runs, [&] { step_all(pool, kBare); });
    Stats grouped = time_runs(runs, [&] { step_all(pool, kGrouped); });
    auto first_at = Clock::now();
    varno::Reply first = dispatcher.call("get_products");
    const double first_ms = std::chrono::duration<double, std::milli>(Clock::now() - first_at).count();
    std::string reference;
    {
      std::vector<varno::catalog::Product> old_records;
      auto conn = pool.acquire();
      auto st = conn->prepare(kGrouped);
      while (st.step()) old_records.push_back(varno::catalog::Product::from_row(st));
      reference = varno::cmd::array_text(old_records).take();
    }
    std::size_t rows = 0;
    Stats query = time_runs(runs, [&] {
      rows = 0;
      varno::catalog::queries::get_all_products(pool, [&](const varno::catalog::Product&) { ++rows; });
    });
    bool ok = true;
    reset_peak_memory();
    const long long resident = resident_memory_mb();
    Stats command = time_runs(runs, [&] { ok = dispatcher.call("get_products").ok && ok; });
    const long long peak = peak_memory_mb();
    if (!ok) {
      std::fprintf(stderr, "get_products failed\n");
      code = 1;
    }

    // Where the command's time goes, each step alone on this thread: the statement's rows read without
    // decoding, the rows decoded into records, the records written as the answer's JSON text. CPU time
    // of the thread, so that the machine's other load does not count.
    auto cpu_runs = [&](const std::function<void()>& body) {
      std::vector<double> ms;
      for (int i = 0; i < runs; ++i) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        body();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        ms.push_back((b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6);
      }
      return varno::bench::stats_of(ms);
    };
    const std::string all_products(varno::catalog::queries::all_products_sql());
    Stats cpu_bare = cpu_runs([&] { step_all(pool, kBare); });
    Stats cpu_step = cpu_runs([&] { step_all(pool, all_products.c_str()); });
    std::vector<varno::catalog::Product> records;
    Stats cpu_decode = cpu_runs([&] {
      records.clear();
      varno::catalog::queries::get_all_products(pool, [&](const varno::catalog::Product& p) { records.push_back(p); });
    });
    std::size_t bytes = 0;
    Stats cpu_text = cpu_runs([&] { bytes = varno::cmd::array_text(records).take().size(); });
    std::printf(
        "CPU ms of this thread, median of %d: bare GROUP BY %.1f; the list's statement stepped %.1f; "
        "stepped and decoded %.1f; records written as JSON text %.1f (%zu bytes)\n",
        runs, cpu_bare.median, cpu_step.median, cpu_decode.median, cpu_text.median, bytes);
    std::printf("bare GROUP BY over sale_lines:        min %9.1f ms, median %9.1f ms\n", bare.min, bare.median);
    std::printf("the list counted by one grouped pass: min %9.1f ms, median %9.1f ms (statement stepped)\n",
                grouped.min, grouped.median);
    std::printf("get_all_products (counts in memory):  min %9.1f ms, median %9.1f ms, %zu rows\n", query.min,
                query.median, rows);
    std::printf(
        "get_products through dispatcher:      first call %.1f ms (counts every line once); "
        "then min %9.1f ms, median %9.1f ms\n",
        first_ms, command.min, command.median);
    std::printf("its answer equal byte for byte to the grouped statement's: %s (%zu bytes)\n",
                first.ok && first.json == reference ? "yes" : "NO", reference.size());
    std::printf("resident before the dispatcher's calls %lld MB, peak during them %lld MB\n", resident, peak);
    if (per_product != 0) {
      const std::int64_t limit = per_product < 0 ? std::numeric_limits<std::int64_t>::max() : per_product;
      std::int64_t counted = 0;
      Stats old = time_runs(1, [&] { counted = step_all(pool, kPerProduct, limit); });
      const double scaled = counted > 0 ? old.min * static_cast<double>(n_products) / counted : 0;
      std::printf("one count per product:             %9.1f ms over %lld products (1 run)", old.min,
                  static_cast<long long>(counted));
      if (counted < n_products)
        std::printf(", about %.1f s for all %lld", scaled / 1000, static_cast<long long>(n_products));
      std::printf(" = %.0fx the grouped statement\n", scaled / query.median);
    }
  }
  if (!dir.empty()) std::filesystem::remove_all(dir);
  return code;
}
