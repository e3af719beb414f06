// Times create_return of a 10-line sale and park_sale with 1,000 carts already parked, each through the
// real dispatcher beside the bare SQL of the same writes in one transaction on the same file, and
// list_parked_sales over those carts. Prints median, p95 and max. Benchmark only; it checks nothing.
// Usage: bench_returns_parked [--runs N] [--parked M] [--dir DIR]   (defaults: 200 runs, 1000 parked
// carts, a new folder under the system's temporary folder, removed at the end)
#include <sys/vfs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.h"
#include "core/decimal.h"
#include "core/log.h"
#include "core/ulid.h"
#include "db/init.h"

namespace {

namespace fs = std::filesystem;
using namespace varno::bench;
using nlohmann::json;
using varno::new_ulid;

constexpr int kProducts = 50;
constexpr int kSaleLines = 10;
constexpr int kCartLines = 4;

// Money in tiyn, written with two decimals ("1234.50").
std::string money(std::int64_t tiyn) { return fmt::format("{}.{:02}", tiyn / 100, tiyn % 100); }

std::int64_t price_of(int product) { return 9950 + 137 * product; }  // 99.50, 100.87, ...

struct Catalog {
  std::string cash, card;
  std::vector<std::string> products;
};

// The owner, a unit, a cash and a card method, and products with a price, an average cost and a large
// receipt each, written directly: the owner is what Shop logs in as, the rest is only there to be sold.
Catalog seed_catalog(varno::db::Pool& pool) {
  Catalog c{new_ulid(), new_ulid(), {}};
  auto conn = pool.acquire();
  varno::db::Transaction tx(conn, varno::db::Transaction::Mode::Immediate);
  std::string unit = new_ulid();
  conn->execute("INSERT INTO users (id, name, role, pin_hash) VALUES (?, 'Владелец', 'owner', '')", new_ulid());
  conn->execute("INSERT INTO units (id, name) VALUES (?, 'шт')", unit);
  conn->execute("INSERT INTO payment_methods (id, name, is_cash) VALUES (?, 'Наличные', 1)", c.cash);
  conn->execute("INSERT INTO payment_methods (id, name, is_cash) VALUES (?, 'Карта', 0)", c.card);
  for (int i = 0; i < kProducts; ++i) {
    c.products.push_back(new_ulid());
    conn->execute("INSERT INTO products (id, name, unit_id, price, avg_cost) VALUES (?, ?, ?, ?, '61.25')",
                  c.products.back(), fmt::format("Товар {}", i), unit, money(price_of(i)));
    conn->execute(
        "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type) "
        "VALUES (?, ?, '1000000', '61.25', 'receipt')",
        new_ulid(), c.products.back());
  }
  tx.commit();
  return c;
}

// A completed 10-line sale (quantities 1 and 2 in turn) through create_sale, paid in cash; its id.
std::string make_sale(Shop& shop, const Catalog& c, const std::string& shift, int n) {
  json lines = json::array();
  std::int64_t total = 0;
  for (int l = 0; l < kSaleLines; ++l) {
    int p = (n * kSaleLines + l) % kProducts;
    int qty = 1 + l % 2;
    total += qty * price_of(p);
    lines.push_back(
        {{"productId", c.products[p]}, {"quantity", std::to_string(qty)}, {"pricePerUnit", money(price_of(p))}});
  }
  json args = {
      {"shiftId", shift},
      {"lines", lines},
      {"payments",
       json::array({{{"paymentMethodId", c.cash}, {"amount", money(total)}, {"amountTendered", money(total)}}})},
      {"allowNegativeStock", false}};
  return json::parse(shop.call("create_sale", args).json).at("sale").at("id").get<std::string>();
}

// What a full return of a sale writes, read before the clock starts: the sale's total and, per line in
// sale-line id order, its id, product, stored quantity, price, line total and the product's average cost.
struct SaleToReturn {
  std::string id, total;
  struct Line {
    std::string id, product, quantity, price, line_total, avg_cost;
  };
  std::vector<Line> lines;
};

SaleToReturn read_sale(varno::db::Pool& pool, const std::string& sale_id) {
  SaleToReturn s{sale_id, {}, {}};
  auto conn = pool.acquire();
  auto head = conn->prepare("SELECT total FROM sales WHERE id = ?");
  head.bind(1, sale_id);
  if (!head.step()) throw std::runtime_error("no sale " + sale_id);
  s.total = head.text(0);
  auto st = conn->prepare(
      "SELECT sl.id, sl.product_id, sl.quantity, sl.price_per_unit, sl.line_total, p.avg_cost "
      "FROM sale_lines sl JOIN products p ON p.id = sl.product_id WHERE sl.sale_id = ? ORDER BY sl.id");
  st.bind(1, sale_id);
  while (st.step()) s.lines.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5)});
  return s;
}

// The refunds of a return: the card takes half the total (to the tiyn, rounded down), cash the rest.
std::vector<std::pair<std::string, std::string>> refunds_of(const Catalog& c, const std::string& total) {
  auto sum = varno::Decimal::parse(total);
  if (!sum) throw std::runtime_error("unreadable sale total " + total);
  varno::Decimal card = sum->checked_div(varno::Decimal::from_int(2))->round_dp(2, varno::RoundingMode::ToZero);
  return {{c.cash, sum->checked_sub(card)->to_string()}, {c.card, card.to_string()}};
}

// Every row create_return writes for a full return, and nothing else: the header (created_at left to
// the column default), per sale line its return line and its 'return' movement, then the refunds.
void bare_return(varno::db::Pool& pool, const SaleToReturn& sale, const std::string& shift,
                 const std::vector<std::pair<std::string, std::string>>& refunds) {
  auto conn = pool.acquire();
  varno::db::Transaction tx(conn, varno::db::Transaction::Mode::Immediate);
  std::string id = new_ulid();
  conn->execute("INSERT INTO returns (id, sale_id, shift_id, total) VALUES (?, ?, ?, ?)", id, sale.id, shift,
                sale.total);
  for (const auto& l : sale.lines) {
    conn->execute(
        "INSERT INTO return_lines (id, return_id, sale_line_id, product_id, quantity, price_per_unit, line_total) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        new_ulid(), id, l.id, l.product, l.quantity, l.price, l.line_total);
    conn->execute(
        "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id) "
        "VALUES (?, ?, ?, ?, 'return', ?)",
        new_ulid(), l.product, l.quantity, l.avg_cost, id);
  }
  for (const auto& [method, amount] : refunds)
    conn->execute("INSERT INTO return_payments (id, return_id, payment_method_id, amount) VALUES (?, ?, ?, ?)",
                  new_ulid(), id, method, amount);
  tx.commit();
}

// The n-th cart: 4 lines, quantities 1..4, line totals as park_sale computes them.
struct CartLine {
  std::string product, name, quantity, price, line_total;
};

std::vector<CartLine> cart_of(const Catalog& c, int n) {
  std::vector<CartLine> cart;
  for (int l = 0; l < kCartLines; ++l) {
    int p = (n * 3 + l) % kProducts;
    cart.push_back({c.products[p], fmt::format("Товар {}", p), std::to_string(l + 1), money(price_of(p)),
                    varno::Decimal::parse(money((l + 1) * price_of(p)))->normalize().to_string()});
  }
  return cart;
}

std::string label_of(int n) { return fmt::format("Корзина {}", n); }

json cart_args(const std::vector<CartLine>& cart, int n) {
  json lines = json::array();
  for (const auto& l : cart)
    lines.push_back({{"productId", l.product},
                     {"name", l.name},
                     {"quantity", l.quantity},
                     {"pricePerUnit", l.price},
                     {"lineTotal", l.line_total}});
  return {{"label", label_of(n)}, {"lines", lines}};
}

// What park_sale writes for a cart: its row (created_at left to the column default) and its lines.
void write_cart_rows(varno::db::Connection& conn, const std::vector<CartLine>& cart, int n) {
  std::string id = new_ulid();
  conn.execute("INSERT INTO parked_sales (id, label) VALUES (?, ?)", id, label_of(n));
  for (const auto& l : cart)
    conn.execute(
        "INSERT INTO parked_sale_lines (id, parked_sale_id, product_id, name, quantity, price_per_unit, line_total) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        new_ulid(), id, l.product, l.name, l.quantity, l.price, l.line_total);
}

void bare_park(varno::db::Pool& pool, const std::vector<CartLine>& cart, int n) {
  auto conn = pool.acquire();
  varno::db::Transaction tx(conn, varno::db::Transaction::Mode::Immediate);
  write_cart_rows(*conn, cart, n);
  tx.commit();
}

std::string pragma(varno::db::Pool& pool, const char* name) {
  auto conn = pool.acquire();
  auto st = conn->prepare(fmt::format("PRAGMA {}", name));
  return st.step() ? st.text(0) : "?";
}

std::int64_t count_of(varno::db::Pool& pool, const char* table) {
  auto conn = pool.acquire();
  auto st = conn->prepare(fmt::format("SELECT COUNT(*) FROM {}", table));
  st.step();
  return st.int64(0);
}

std::string fs_type(const fs::path& dir) {
  struct statfs s {};
  if (statfs(dir.c_str(), &s) != 0) return "unknown";
  switch (static_cast<unsigned long>(s.f_type)) {
    case 0xEF53: return "ext4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    case 0x01021994: return "tmpfs (memory: fsync costs nothing here, the figures are too low)";
    default: return fmt::format("type 0x{:x}", static_cast<unsigned long>(s.f_type));
  }
}

std::vector<double> differences(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> d;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) d.push_back(a[i] - b[i]);
  return d;
}

void print_row(const std::string& label, const Stats& s) {
  std::printf("%-58s %5zu %10.3f %10.3f %10.3f\n", label.c_str(), s.n, s.median, s.p95, s.max);
  std::fflush(stdout);
}

int run(const fs::path& dir, int runs, int parked) {
  const std::string path = (dir / "varno.db").string();
  Catalog catalog;
  {
    auto pool = varno::db::init_database(path);
    catalog = seed_catalog(*pool);
    pool->close_and_wait();
  }
  Shop shop(path, "wal");
  auto& pool = shop.pool();
  SaleMaker maker(shop);  // opens the owner's shift
  const std::string shift = maker.shift_id();

  auto t0 = Clock::now();
  std::vector<SaleToReturn> by_command, by_sql;
  for (int i = 0; i < 2 * runs; ++i)
    (i % 2 ? by_sql : by_command).push_back(read_sale(pool, make_sale(shop, catalog, shift, i)));
  const double sales_s = ms_since(t0) / 1000;
  t0 = Clock::now();
  {
    auto conn = pool.acquire();
    varno::db::Transaction tx(conn, varno::db::Transaction::Mode::Immediate);
    for (int n = 0; n < parked; ++n) write_cart_rows(*conn, cart_of(catalog, n), n);
    tx.commit();
  }
  const double park_s = ms_since(t0) / 1000;

  std::printf("database: %s (%s)\n", path.c_str(), fs_type(dir).c_str());
  const std::string sync = pragma(pool, "synchronous");
  const char* sync_names[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
  std::printf("journal_mode=%s synchronous=%s (%s), as the program leaves them: every commit is fsynced\n",
              pragma(pool, "journal_mode").c_str(), sync.c_str(),
              sync.size() == 1 && sync[0] >= '0' && sync[0] <= '3' ? sync_names[sync[0] - '0'] : "?");
  std::printf(
      "seeded: %d products, %lld sales of %d lines through create_sale (%.1f s), %lld parked carts of %d "
      "lines (one transaction, %.2f s)\n",
      kProducts, static_cast<long long>(count_of(pool, "sales")), kSaleLines, sales_s,
      static_cast<long long>(count_of(pool, "parked_sales")), kCartLines, park_s);
  std::printf("returns: full, refunded half by card and half in cash; runs alternate command and bare SQL\n\n");
  std::printf("%-58s %5s %10s %10s %10s\n", "case", "runs", "median ms", "p95 ms", "max ms");

  std::vector<double> list_ms;
  std::size_t listed = 0;
  for (int i = 0; i < runs; ++i) {
    auto t = Clock::now();
    auto reply = shop.call("list_parked_sales");
    list_ms.push_back(ms_since(t));
    listed = json::parse(reply.json).size();
  }
  print_row(fmt::format("list_parked_sales ({} parked, answer of {} carts)", parked, listed), stats_of(list_ms));

  std::vector<double> ret_cmd, ret_sql;
  for (int i = 0; i < runs; ++i) {
    json args = {{"saleId", by_command[i].id}, {"shiftId", shift}, {"payments", json::array()}};
    for (const auto& [method, amount] : refunds_of(catalog, by_command[i].total))
      args["payments"].push_back({{"paymentMethodId", method}, {"amount", amount}});
    auto t = Clock::now();
    shop.call("create_return", args);
    ret_cmd.push_back(ms_since(t));
    auto refunds = refunds_of(catalog, by_sql[i].total);
    t = Clock::now();
    bare_return(pool, by_sql[i], shift, refunds);
    ret_sql.push_back(ms_since(t));
  }
  Stats rc = stats_of(ret_cmd), rs = stats_of(ret_sql);
  print_row(fmt::format("create_return, {} lines, 2 refunds (dispatcher)", kSaleLines), rc);
  print_row(fmt::format("  bare SQL: 1+{}+{}+2 inserts, one transaction", kSaleLines, kSaleLines), rs);

  std::vector<double> park_cmd, park_sql;
  for (int i = 0; i < runs; ++i) {
    int n = parked + 2 * i;
    json args = cart_args(cart_of(catalog, n), n);
    auto t = Clock::now();
    shop.call("park_sale", args);
    park_cmd.push_back(ms_since(t));
    auto cart = cart_of(catalog, n + 1);
    t = Clock::now();
    bare_park(pool, cart, n + 1);
    park_sql.push_back(ms_since(t));
  }
  Stats pc = stats_of(park_cmd), ps = stats_of(park_sql);
  print_row(fmt::format("park_sale, {} lines, {}..{} parked (dispatcher)", kCartLines, parked, parked + 2 * runs - 1),
            pc);
  print_row(fmt::format("  bare SQL: 1+{} inserts, one transaction", kCartLines), ps);

  // The fsync of each commit dominates and drifts with the disk's load; the runs alternate, so the
  // difference within each pair shows the command's own cost better than the two medians apart.
  std::printf("\nratio command / bare SQL (median): create_return %.2fx, park_sale %.2fx\n", rc.median / rs.median,
              pc.median / ps.median);
  std::printf("command minus bare SQL, median of the %d pairs: create_return %.3f ms, park_sale %.3f ms\n", runs,
              stats_of(differences(ret_cmd, ret_sql)).median, stats_of(differences(park_cmd, park_sql)).median);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200, parked = 1000;
  fs::path base = fs::temp_directory_path();
  for (int i = 1; i < argc; ++i) {
    auto opt = [&](const char* name) { return std::strcmp(argv[i], name) == 0 && i + 1 < argc; };
    if (opt("--runs"))
      runs = std::max(1, std::atoi(argv[++i]));
    else if (opt("--parked"))
      parked = std::max(0, std::atoi(argv[++i]));
    else if (opt("--dir"))
      base = argv[++i];
    else {
      std::fprintf(stderr, "usage: %s [--runs N] [--parked M] [--dir DIR]\n", argv[0]);
      return 2;
    }
  }
  varno::log::set_filter("error");
  const fs::path dir = base / ("varno-returns-parked-bench-" + new_ulid());
  int code = 1;
  try {
    fs::create_directories(dir);
    code = run(dir, runs, parked);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_returns_parked: %s\n", e.what());
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return code;
}
