// The shared parts of the benchmark programs: database copy, dispatcher as the owner, the sample's dates,
// sale arguments, sales timed beside other work, latency figures. Benchmark code only.
#include "bench_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "app/command_table.h"
#include "cmd/session_state.h"
#include "core/decimal.h"
#include "core/log.h"
#include "core/time.h"
#include "core/ulid.h"
#include "db/init.h"

namespace varno::bench {

namespace fs = std::filesystem;

namespace {
// The copy is on the disk before anything is timed: otherwise the first commits' fsync waits for the
// gigabyte the copy left dirty, and the figures show the copy rather than the program.
void flush_to_disk(const fs::path& path) {
  // A read-only descriptor is enough, because fsync writes out the file's dirty pages whichever
  // descriptor wrote them.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot flush the copy " + path.string());
  ::close(fd);
}
}  // namespace

TempCopy::TempCopy(const fs::path& source) {
  if (!fs::is_regular_file(source)) throw std::runtime_error("no such database file: " + source.string());
  // The ULID in the name gives each run its own folder, so benches running at once don't share a
  // copy.
  dir_ = fs::temp_directory_path() / ("varno-bench-" + new_ulid());
  fs::create_directories(dir_);
  path_ = (dir_ / "varno.db").string();
  fs::copy_file(source, path_);
  // A log left beside the file holds committed pages the file itself may not have yet.
  fs::path wal = source.string() + "-wal";
  if (fs::exists(wal)) {
    // SQLite looks for the log under the database's own name plus "-wal", so the copy must be
    // renamed to match or its committed pages would be ignored.
    fs::copy_file(wal, path_ + "-wal");
    flush_to_disk(path_ + "-wal");
  }
  flush_to_disk(path_);
}

TempCopy::~TempCopy() {
  // The error_code overload keeps the destructor from throwing; a folder that can't be removed is
  // simply left behind.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

Shop::Shop(const std::string& path, std::string_view journal_mode) : state_(std::make_shared<AppState>()) {
  state_->db_path = path;
  state_->pool = db::init_database(path);
  {
    // The pool holds one connection now, so the mode can change.
    auto conn = state_->pool->acquire();
    auto st = conn->prepare(fmt::format("PRAGMA journal_mode = {}", journal_mode));
    if (!st.step() || st.text(0) != journal_mode)
      throw std::runtime_error(fmt::format("could not put {} in journal mode {}", path, journal_mode));
  }
  {
    auto conn = state_->pool->acquire();
    // The oldest owner, with the id breaking ties, so repeated runs on one database act as the
    // same user.
    auto st = conn->prepare("SELECT id FROM users WHERE role = 'owner' ORDER BY created_at, id LIMIT 1");
    if (!st.step()) throw std::runtime_error("the database has no owner");
    owner_ = st.text(0);
  }
  session_ = std::make_shared<cmd::SessionState>();
  // The dispatcher is given this same session object below, which is how login_as() can change the
  // user later without rebuilding it.
  session_->set(owner_);
  dispatcher_ = std::make_unique<Dispatcher>(command_registry());
  dispatcher_->manage_session(session_);
  dispatcher_->manage_app_state(state_);
}

// Runs before the members are destroyed, and before the folder goes if the TempCopy was declared
// ahead of the Shop, as it must be.
Shop::~Shop() { state_->pool->close_and_wait(); }

void Shop::login_as(const std::string& user_id) { session_->set(user_id); }

// For set-up calls, where a refusal should end the bench; sell() goes to the dispatcher directly
// so that a refusal is recorded instead.
Reply Shop::call(std::string_view name, const nlohmann::json& args) {
  Reply r = dispatcher_->call(name, args);
  if (!r.ok) throw std::runtime_error(fmt::format("{} failed: {}", name, r.json));
  return r;
}

SaleMaker::SaleMaker(Shop& shop) {
  // The answer is JSON null when the owner has no open shift.
  auto current = nlohmann::json::parse(shop.call("get_current_shift", {{"userId", shop.owner()}}).json);
  if (current.is_null()) current = nlohmann::json::parse(shop.call("open_shift", {{"userId", shop.owner()}}).json);
  shift_id_ = current.at("id").get<std::string>();

  auto conn = shop.pool().acquire();
  {
    auto cash = conn->prepare("SELECT id FROM payment_methods WHERE is_cash = 1 AND is_active = 1 ORDER BY id LIMIT 1");
    if (!cash.step()) throw std::runtime_error("the database has no active cash payment method");
    cash_method_ = cash.text(0);
  }
  // The best-stocked products, so that neither setting of the zero-stock block refuses a sale.
  auto st = conn->prepare(
      "SELECT p.id, p.price FROM products p JOIN stock_movements m ON m.product_id = p.id "
      "WHERE p.is_active = 1 GROUP BY p.id HAVING SUM(CAST(m.quantity AS REAL)) >= 100 "
      "ORDER BY SUM(CAST(m.quantity AS REAL)) DESC, p.id LIMIT 200");
  while (st.step()) products_.push_back({st.text(0), st.text(1)});
  // next() takes a remainder by the number of products, so the list must not be empty.
  if (products_.empty()) throw std::runtime_error("the database has no active product with 100 or more in stock");
}

nlohmann::json SaleMaker::next(std::size_t lines) {
  auto cart = nlohmann::json::array();
  Decimal sum;
  for (std::size_t i = 0; i < lines; ++i) {
    // turn_ carries over between calls: with 3 products and 2 lines, the first cart takes products
    // 0 and 1, the second 2 and 0.
    const Product& p = products_[turn_++ % products_.size()];
    auto price = Decimal::parse(p.price);
    if (!price) throw std::runtime_error("unreadable price " + p.price);
    // With a quantity of one the line total is the price rounded to 2 places, halves away from
    // zero: 10.005 counts as 10.01. The cart itself carries the price unrounded.
    sum = *sum.checked_add(price->round_dp(2, RoundingMode::MidpointAwayFromZero));
    cart.push_back({{"productId", p.id}, {"quantity", "1"}, {"pricePerUnit", p.price}});
  }
  std::string total = sum.to_string();
  return {{"shiftId", shift_id_},
          {"lines", cart},
          {"payments",
           nlohmann::json::array({{{"paymentMethodId", cash_method_}, {"amount", total}, {"amountTendered", total}}})},
          {"allowNegativeStock", true}};
}

Sample sample_of(db::Pool& pool) {
  auto conn = pool.acquire();
  auto st = conn->prepare(
      "SELECT substr(MIN(created_at), 1, 10), substr(MAX(created_at), 1, 10), COUNT(*), "
      "(SELECT COUNT(*) FROM sale_lines), (SELECT COUNT(*) FROM products), (SELECT COUNT(*) FROM stock_movements) "
      "FROM sales");
  // An aggregate without GROUP BY gives one row even for an empty table, so a NULL minimum is what
  // tells that there are no sales.
  if (!st.step() || st.is_null(0)) throw std::runtime_error("the database has no sales");
  return {{st.text(0), st.text(1)}, st.int64(2), st.int64(3), st.int64(4), st.int64(5)};
}

Range last_full_month(const Range& all) {
  // For 2024-01-15 to 2024-03-20 this is 2024-03-01; the day before is 2024-02-29, so the answer
  // is 2024-02-01 to 2024-02-29.
  std::string first_of_last = all.to.substr(0, 8) + "01";
  auto day_before = *timeutil::days_from_date(first_of_last) - 1;
  std::string to = timeutil::date_from_days(day_before);
  std::string from = to.substr(0, 8) + "01";
  // Dates in this form sort as text. If sales began on 2024-02-10, February is not full, and the
  // answer is the last month up to its last sale.
  if (from < all.from) return {first_of_last, all.to};
  return {from, to};
}

std::string answer_size(const std::string& reply) {
  auto v = nlohmann::json::parse(reply);
  return v.is_array() ? fmt::format("{} rows", v.size()) : fmt::format("{} bytes", reply.size());
}

TimedCall sell(Shop& shop, SaleMaker& maker) {
  // Built before the clock starts, so only the dispatcher call is timed.
  auto args = maker.next();
  TimedCall t{Clock::now(), {}, true, {}};
  Reply r = shop.dispatcher().call("create_sale", args);
  t.end = Clock::now();
  if (!r.ok) t = {t.start, t.end, false, r.json};
  return t;
}

// Sales stay on the calling thread and only `work` gets its own. The flag is checked between
// sales, so the last one may end after the work does, and callers filter with overlaps().
std::vector<TimedCall> sell_during(const std::function<TimedCall()>& sale, const std::function<void()>& work,
                                   int lead) {
  std::atomic<int> sales_done{0};
  std::atomic<bool> work_done{false};
  std::exception_ptr work_error;
  std::thread worker([&] {
    while (sales_done.load() < lead) std::this_thread::yield();
    try {
      work();
    } catch (...) {
      // An exception leaving a thread's function would terminate the program, so it is kept for
      // the caller. The flag below is set on this path too, or the selling loop would never end.
      work_error = std::current_exception();
    }
    work_done = true;
  });
  std::vector<TimedCall> sales;
  try {
    while (!work_done.load()) {
      sales.push_back(sale());
      ++sales_done;
    }
  } catch (...) {
    sales_done = lead;  // let the worker start, if it waits still, and end before the error goes on
    // Destroying a thread that is still joinable also terminates the program. The sale's error is
    // the one passed on, even if the work failed as well.
    worker.join();
    throw;
  }
  worker.join();
  // Read only after the join, so work_error needs no lock.
  if (work_error) std::rethrow_exception(work_error);
  return sales;
}

bool BenchArgs::is(const char* flag) const { return std::strcmp(argv_[at_], flag) == 0; }

// False when the flag is the last argument, which keeps value() from reading past the end.
bool BenchArgs::with_value(const char* flag) const { return is(flag) && at_ + 1 < argc_; }

int bench_main(int argc, char** argv, const char* name, const char* usage, std::string& db_file,
               const std::function<bool(BenchArgs&)>& option, const std::function<bool()>& valid,
               const std::function<int()>& run) {
  BenchArgs args(argc, argv);
  bool wrong = false;
  // value() moves at_ as well: for "--sales 300 x.db" it steps from 1 to 2, and the loop then goes
  // on to 3. A second argument without a dash that `option` refuses is a usage error.
  for (; args.at_ < argc && !wrong; ++args.at_) {
    if (option(args)) continue;
    if (argv[args.at_][0] != '-' && db_file.empty())
      db_file = argv[args.at_];
    else
      wrong = true;
  }
  if (wrong || db_file.empty() || !valid()) {
    std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
    return 2;
  }
  // setvbuf has to come before the first output to the stream. Line buffering shows each result as
  // it is printed, even through a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  log::set_filter("error");
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
}

}  // namespace varno::bench
