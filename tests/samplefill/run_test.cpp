// Whole runs on real database files: the seed-42 worked example row by row, the summary, shifts,
// cancellations and returns, the stock balance of a generated database, adding to an existing one,
// and failed runs that leave none of their rows.
#include <sstream>

#include <gtest/gtest.h>

#include "core/log.h"
#include "db/init.h"
#include "db/sqlite.h"
#include "modules/users/service.h"
#include "run.h"
#include "support/fixture.h"

namespace varno::samplefill {
namespace {

// The tests call run_and_report inside the test process, with string streams in place of the
// console, and then read the written database file back with SQL. args() and run() make the call;
// query() and scalar() fetch the results as text, so expected values are strings even for numbers.
// Where names, barcodes or the output are pinned, fixed() supplies a known run tag; the other
// tests leave the tag source empty and compare counts, times or the ends of names. The log filter
// is set during static initialisation, before a test starts.
const bool kQuiet = log::set_filter("off");  // samplefill shows no log lines; neither do its tests

using Rows = std::vector<std::vector<std::string>>;

// Every column as text ("NULL" for NULL).
Rows query(const std::string& path, const std::string& sql) {
  // Each query opens its own connection, so it sees what has been committed to the file and not
  // the state of an open run.
  auto conn = db::Connection::open(path, false);
  // Declared after the connection, so it is destroyed before it.
  auto st = conn->prepare(sql);
  Rows rows;
  while (st.step()) {
    auto& r = rows.emplace_back();
    for (int i = 0; i < st.column_count(); ++i) r.push_back(st.is_null(i) ? "NULL" : st.text(i));
  }
  return rows;
}
// at() throws when the query yields no row, which fails the test instead of reading past the end.
std::string scalar(const std::string& path, const std::string& sql) { return query(path, sql).at(0).at(0); }

// Row counts of every table a run writes, for before/after comparisons.
std::string table_counts(const std::string& path) {
  // Builds one string such as "users=... units=1 ...", so a failed comparison shows at once which
  // table differs. It compares numbers of rows, not their content.
  std::string out;
  for (const char* t :
       {"users", "units", "categories", "suppliers", "payment_methods", "products", "shifts", "sales", "sale_lines",
        "sale_payments", "sale_cancellations", "returns", "return_lines", "return_payments", "stock_movements"})
    out += std::string(t) + "=" + scalar(path, std::string("SELECT COUNT(*) FROM ") + t) + " ";
  return out;
}

struct Run {
  int status;
  std::string out, err;
};

// With the default empty tag source, two runs get different names and barcodes, which the
// second-run test relies on. Pass fixed() when the expected text contains the tag.
Run run(const std::vector<std::string>& args, TagSource tag = {}) {
  std::ostringstream out, err;
  int status = run_and_report(args, "samplefill", out, err, tag);
  return {status, out.str(), err.str()};
}

// The four required options come first and the extras follow. from and to are both plain strings
// in year-month-day order, so swapping them compiles and shows up only as a usage error.
std::vector<std::string> args(const std::string& db, const std::string& sales, const std::string& from,
                              const std::string& to, std::vector<std::string> extra = {}) {
  std::vector<std::string> a{"--db", db, "--sales", sales, "--from", from, "--to", to};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

constexpr const char* kTag = "01HV3K8Q2N5RX7T9W4Y6Z0ABCD";  // its digits: 01382579460
// The tag is captured by value because the returned function outlives this parameter.
TagSource fixed(std::string tag) {
  return [tag] { return tag; };
}

// GoogleTest builds a new fixture for each test, so each starts without a database file. dir_ must
// stay declared before db_, which is built from it during initialisation.
class SamplefillRun : public ::testing::Test {
 protected:
  test::TempDir dir_;
  std::string db_ = (dir_ / "seed.db").string();
};

// Uses the default seed, as no --seed is given, together with a fixed tag. The numbers below are
// the generator's own choices, so a change in how it chooses shows up here first.
TEST_F(SamplefillRun, Seed42WorkedExample) {
  auto r = run(args(db_, "3", "2026-01-01", "2026-01-31"), fixed(kTag));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The shifts are 31 days x 4 cashiers = 124, whether or not a sale falls into them. The 4 users
  // are the cashiers; the owner row checked below is not part of the count.
  EXPECT_EQ(r.out, std::string("Seeding 3 sales into ") + db_ +
                       " for 2026-01-01..2026-01-31\n"
                       "Done:\n"
                       "  users:         4\n"
                       "  categories:    12\n"
                       "  products:      50\n"
                       "  shifts:        124\n"
                       "  sales:         3\n"
                       "  sale lines:    8\n"
                       "  payments:      3\n"
                       "  returns:       0\n"
                       "  cancellations: 0\n"
                       "  run tag:       " +
                       kTag + "\n");
  const std::string t = kTag;

  EXPECT_EQ(query(db_, "SELECT name FROM units"), (Rows{{"шт seed " + t}}));
  // The desktop program's default owner comes first, without a PIN, so the file can be logged into.
  EXPECT_EQ(query(db_, "SELECT name, role, pin_hash FROM users ORDER BY id LIMIT 1"),
            (Rows{{"Владелец", "owner", ""}}));
  // The number in the name starts at 01, the one in the PIN hash text at 0.
  EXPECT_EQ(query(db_, "SELECT name, role, pin_hash FROM users WHERE role = 'cashier' ORDER BY id LIMIT 2"),
            (Rows{{"Seed Cashier " + t + "-01", "cashier", "seed-pin-hash-" + t + "-0"},
                  {"Seed Cashier " + t + "-02", "cashier", "seed-pin-hash-" + t + "-1"}}));
  // Sorting by id stands for the order of insertion here and in the queries below, so the ids of
  // one run must sort in the order they were made.
  EXPECT_EQ(scalar(db_, "SELECT name FROM categories ORDER BY id LIMIT 1"), "Seed Category " + t + "-001");
  EXPECT_EQ(query(db_, "SELECT name, phone FROM suppliers ORDER BY id LIMIT 1"),
            (Rows{{"Seed Supplier " + t + "-01", "+77010546993"}}));
  // Payment methods are numbered from 0, and the first is the one marked as cash.
  EXPECT_EQ(query(db_, "SELECT name, is_cash, is_active FROM payment_methods ORDER BY id"),
            (Rows{{"Seed Cash " + t + "-0", "1", "1"},
                  {"Seed Card " + t + "-1", "0", "1"},
                  {"Seed Kaspi QR " + t + "-2", "0", "1"},
                  {"Seed Halyk QR " + t + "-3", "0", "1"}}));

  // The first two products and their opening stock; every product of the run carries the tag's digits.
  EXPECT_EQ(query(db_,
                  "SELECT p.name, p.barcode, p.avg_cost, p.price, p.min_stock, p.age_restricted, p.is_active, "
                  "c.name, m.quantity, m.cost_per_unit, m.movement_type, m.document_id "
                  "FROM products p JOIN categories c ON c.id = p.category_id "
                  "JOIN stock_movements m ON m.product_id = p.id AND m.movement_type = 'receipt' "
                  "ORDER BY p.name LIMIT 2"),
            (Rows{{"Seed Product " + t + "-000001", "290138257946000000001", "2299", "4184.18", "19", "0", "1",
                   "Seed Category " + t + "-001", "21594", "2299", "receipt", "seed-opening-" + t},
                  {"Seed Product " + t + "-000002", "290138257946000000002", "884", "1387.88", "22", "0", "1",
                   "Seed Category " + t + "-002", "6338", "884", "receipt", "seed-opening-" + t}}));
  // The opening movements have the type 'receipt' and a document_id made from the tag, yet no
  // receipts row stands behind them. A barcode above reads as 29, the tag's digits 01382579460 and
  // the product number padded with zeros.
  EXPECT_EQ(scalar(db_, "SELECT COUNT(*) FROM receipts"), "0") << "opening stock lives only in the journal";

  // Sales in order of insertion, each with its shift's day and cashier.
  const char* kSales =
      "SELECT s.created_at, sh.opened_at, u.name, s.total, s.status, "
      "(SELECT COUNT(*) FROM sale_lines l WHERE l.sale_id = s.id), "
      "(SELECT pm.name FROM sale_payments sp JOIN payment_methods pm ON pm.id = sp.payment_method_id "
      " WHERE sp.sale_id = s.id), "
      "(SELECT amount || '/' || amount_tendered FROM sale_payments sp WHERE sp.sale_id = s.id) "
      "FROM sales s JOIN shifts sh ON sh.id = s.shift_id JOIN users u ON u.id = sh.user_id ORDER BY s.id";
  auto sales = query(db_, kSales);
  ASSERT_EQ(sales.size(), 3u);
  // The sale falls on the day of its shift, after the 08:00:00 opening, and belongs to that
  // shift's cashier. Its total is 4 x 1571.95 = 6287.80, and the amount tendered equals the amount
  // paid.
  EXPECT_EQ(sales[0],
            (std::vector<std::string>{"2026-01-07T09:00:26Z", "2026-01-07T08:00:00Z", "Seed Cashier " + t + "-02",
                                      "6287.80", "completed", "1", "Seed Halyk QR " + t + "-3", "6287.80/6287.80"}));
  EXPECT_EQ(sales[1][0], "2026-01-12T14:45:38Z");
  EXPECT_EQ(sales[1][1], "2026-01-12T08:00:00Z");
  EXPECT_EQ(sales[1][2], "Seed Cashier " + t + "-02");
  EXPECT_EQ(sales[1][3], "32422.60");
  // With 1 line in the first sale and 4 in this one, the 8 lines of the summary leave 3 for the
  // third.
  EXPECT_EQ(sales[1][5], "4");

  // The first sale's one line: 4 of the 30th product, and its 'sale' movement pointing at the line.
  EXPECT_EQ(query(db_,
                  "SELECT p.name, l.quantity, l.price_per_unit, l.line_total, m.quantity, m.cost_per_unit = "
                  "p.avg_cost, m.created_at FROM sale_lines l JOIN products p ON p.id = l.product_id "
                  "JOIN stock_movements m ON m.document_id = l.id AND m.movement_type = 'sale' "
                  "ORDER BY l.id LIMIT 1"),
            (Rows{{"Seed Product " + t + "-000030", "4", "1571.95", "6287.80", "-4", "1", "2026-01-07T09:00:26Z"}}));
}

TEST_F(SamplefillRun, ShiftCalendarCoversEveryDayAndCashier) {
  // 30 January to 2 February is 4 days, so 2 cashiers make 8 shifts even with no sales at all.
  // Three products on two categories make the turn start again at the first.
  auto r = run(args(db_, "0", "2024-01-30", "2024-02-02", {"--cashiers", "2", "--products", "3", "--categories", "2"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  shifts:        8\n  sales:         0\n  sale lines:    0\n  payments:      0\n"
                       "  returns:       0\n  cancellations: 0\n"),
            std::string::npos)
      << r.out;
  auto shifts = query(db_,
                      "SELECT s.opened_at, s.closed_at, s.status, u.name FROM shifts s JOIN users u ON u.id = "
                      "s.user_id ORDER BY s.id");
  ASSERT_EQ(shifts.size(), 8u);
  EXPECT_EQ(shifts.front()[0], "2024-01-30T08:00:00Z");
  EXPECT_EQ(shifts.front()[2], "closed");
  // Just the last three characters are compared, since the name also holds a tag that this test
  // does not fix.
  EXPECT_EQ(shifts.front()[3].substr(shifts.front()[3].size() - 3), "-01");
  EXPECT_EQ(shifts.back()[1], "2024-02-02T22:00:00Z");
  EXPECT_EQ(shifts.back()[3].substr(shifts.back()[3].size() - 3), "-02");
  // Products take categories in turn.
  EXPECT_EQ(scalar(db_,
                   "SELECT group_concat(substr(c.name, -3), ',') FROM (SELECT * FROM products ORDER BY name) p "
                   "JOIN categories c ON c.id = p.category_id"),
            "001,002,001");
}

// Percents of 100 and 0 take chance out of the outcome, so exact counts can be expected for the 20
// sales.
TEST_F(SamplefillRun, CancellationsAndReturnsAsTheirPercentsSay) {
  struct Case {
    const char* name;
    const char* returns;
    const char* cancels;
    std::function<void(const std::string&)> check;
  };
  const Case cases[] = {
      {"all cancelled", "0", "100",
       [](const std::string& db) {
         EXPECT_EQ(scalar(db,
                          "SELECT COUNT(*) FROM sales WHERE status = 'cancelled' AND "
                          "cancellation_reason = 'seed cancellation'"),
                   "20");
         EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sale_cancellations WHERE reason = 'seed cancellation'"), "20");
         EXPECT_EQ(scalar(db, "SELECT cancelled_at FROM sales ORDER BY id LIMIT 1"), "2026-03-01T00:00:00Z");
         // Cancellation times advance by one second per cancelled sale from midnight of the run's
         // single day. With every sale cancelled, the sixth (OFFSET 5) is at 00:00:05.
         EXPECT_EQ(scalar(db, "SELECT cancelled_at FROM sales ORDER BY id LIMIT 1 OFFSET 5"), "2026-03-01T00:00:05Z");
         // Counts the pairs that disagree, so 0 means both tables hold the same time. The 20 rows
         // found above keep this from passing on an empty table.
         EXPECT_EQ(scalar(db,
                          "SELECT COUNT(*) FROM sale_cancellations c JOIN sales s ON s.id = c.sale_id "
                          "WHERE c.created_at <> s.cancelled_at"),
                   "0");
         EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM returns"), "0");
         // One 'cancellation' movement per line, stamped with the cancellation time.
         EXPECT_EQ(scalar(db,
                          "SELECT COUNT(*) FROM stock_movements m JOIN sale_cancellations c ON c.id = "
                          "m.document_id WHERE m.movement_type = 'cancellation' AND m.created_at = c.created_at"),
                   scalar(db, "SELECT COUNT(*) FROM sale_lines"));
       }},
      {"all returned", "100", "0",
       [](const std::string& db) {
         // A return leaves the status alone: a sale returned in full still reads 'completed'.
         EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sales WHERE status = 'completed'"), "20");
         // A return takes over the shift, the time and the total of its sale, so all 20 must match
         // on the three together.
         EXPECT_EQ(scalar(db,
                          "SELECT COUNT(*) FROM returns r JOIN sales s ON s.id = r.sale_id WHERE "
                          "r.shift_id = s.shift_id AND r.created_at = s.created_at AND r.total = s.total"),
                   "20");
         // The money goes back by the method it was paid with. The join gives 20 rows because each
         // sale has one payment and each return one repayment.
         EXPECT_EQ(scalar(db,
                          "SELECT COUNT(*) FROM return_payments rp JOIN returns r ON r.id = rp.return_id "
                          "JOIN sale_payments sp ON sp.sale_id = r.sale_id WHERE rp.payment_method_id = "
                          "sp.payment_method_id AND rp.amount = r.total"),
                   "20");
         // Sales are returned whole: the number of matching return lines must equal the number of
         // all sale lines.
         EXPECT_EQ(scalar(db,
                          "SELECT COUNT(*) FROM return_lines rl JOIN sale_lines l ON l.id = rl.sale_line_id "
                          "WHERE rl.product_id = l.product_id AND rl.quantity = l.quantity AND "
                          "rl.price_per_unit = l.price_per_unit AND rl.line_total = l.line_total"),
                   scalar(db, "SELECT COUNT(*) FROM sale_lines"));
         EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sale_cancellations"), "0");
       }},
      {"neither", "0", "0",
       [](const std::string& db) {
         EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sales WHERE status = 'completed'"), "20");
         // The two counts are strings, so + joins them and "00" means that both are zero.
         EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM returns") + scalar(db, "SELECT COUNT(*) FROM sale_cancellations"),
                   "00");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own file, named after it. A run adds to an existing database, so a shared
    // file would mix the counts of 20.
    std::string db = (dir_ / (std::string(c.name) + ".db")).string();
    auto r =
        run(args(db, "20", "2026-03-01", "2026-03-01", {"--return-percent", c.returns, "--cancel-percent", c.cancels}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM sales WHERE substr(created_at, 1, 10) = '2026-03-01'"), "20");
    c.check(db);
  }
}

TEST_F(SamplefillRun, GeneratedDatabaseReopensAndBalancesItsStock) {
  auto r = run(args(db_, "400", "2026-01-01", "2026-02-15",
                    {"--products", "7", "--return-percent", "20", "--cancel-percent", "10"}));
  ASSERT_EQ(r.status, 0) << r.err;

  // The summary counts what the tables hold.
  const std::pair<const char*, const char*> counted[] = {
      {"  sales:         ", "SELECT COUNT(*) FROM sales"},
      {"  sale lines:    ", "SELECT COUNT(*) FROM sale_lines"},
      {"  payments:      ", "SELECT COUNT(*) FROM sale_payments"},
      {"  returns:       ", "SELECT COUNT(*) FROM return_payments"},
      {"  cancellations: ", "SELECT COUNT(*) FROM sales WHERE status = 'cancelled'"}};
  // The newline after the number makes the match exact: 40 would not pass for 400.
  for (const auto& [label, sql] : counted)
    EXPECT_NE(r.out.find(label + scalar(db_, sql) + "\n"), std::string::npos) << label;
  // Without at least one return and one cancellation, the balance below would not exercise those
  // two terms.
  EXPECT_GT(std::stoi(scalar(db_, "SELECT COUNT(*) FROM returns")), 0);
  EXPECT_GT(std::stoi(scalar(db_, "SELECT COUNT(*) FROM sale_cancellations")), 0);

  // The desktop program's initialisation accepts the file as it is (the schema is current), and its
  // owner can set a first PIN and log in.
  std::shared_ptr<db::Pool> pool;
  // pool is declared outside because the macro puts its statement in a block of its own, and the
  // checks below still need it.
  ASSERT_NO_THROW(pool = db::init_database(db_));
  auto owner = scalar(db_, "SELECT id FROM users WHERE role = 'owner'");
  // The owner is written with an empty PIN hash, so a PIN has to be set before authenticate can
  // succeed.
  users::service::setup_initial_pin(*pool, owner, "1234");
  EXPECT_EQ(users::service::authenticate(*pool, owner, "1234").name, "Владелец");
  pool->close();
  // WAL mode is stored in the database file, so a new connection reports it too.
  EXPECT_EQ(scalar(db_, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(scalar(db_, "PRAGMA integrity_check"), "ok");
  EXPECT_TRUE(query(db_, "PRAGMA foreign_key_check").empty());

  // Stock per product = opening - sold + returned + cancelled, each side taken from its own documents.
  auto mismatches = query(db_, R"(
    SELECT p.name,
      (SELECT SUM(CAST(quantity AS INTEGER)) FROM stock_movements m WHERE m.product_id = p.id) AS journal,
      (SELECT SUM(CAST(quantity AS INTEGER)) FROM stock_movements m
         WHERE m.product_id = p.id AND m.movement_type = 'receipt')
      - (SELECT COALESCE(SUM(CAST(quantity AS INTEGER)), 0) FROM sale_lines l WHERE l.product_id = p.id)
      + (SELECT COALESCE(SUM(CAST(quantity AS INTEGER)), 0) FROM return_lines l WHERE l.product_id = p.id)
      + (SELECT COALESCE(SUM(CAST(l.quantity AS INTEGER)), 0) FROM sale_lines l JOIN sales s ON s.id = l.sale_id
           WHERE l.product_id = p.id AND s.status = 'cancelled') AS documents
    FROM products p WHERE journal IS NOT documents)");
  // The query returns the products whose two sums differ. With 100 at opening, 10 sold, 2 returned
  // and 4 of the sold ones cancelled, both must give 100 - 10 + 2 + 4 = 96. IS NOT is used because
  // <> would silently drop a row where one side is NULL.
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " products out of balance";
  EXPECT_EQ(scalar(db_, "SELECT COUNT(*) FROM products"), "7");
}

TEST_F(SamplefillRun, SecondRunAddsBesideTheFirstWithTheSameChoices) {
  ASSERT_EQ(run(args(db_, "5", "2026-01-01", "2026-01-02")).status, 0);
  // No tag is fixed for either run: with the same tag the barcodes would collide and this run
  // would fail.
  auto r = run(args(db_, "5", "2026-01-01", "2026-01-02"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  sales:         5\n"), std::string::npos) << "the summary counts this run only";
  EXPECT_EQ(scalar(db_, "SELECT COUNT(*) FROM sales"), "10");
  EXPECT_EQ(scalar(db_, "SELECT COUNT(*) FROM users WHERE role = 'owner'"), "1") << "an owner only for an empty file";
  // Two runs with the default of 50 products each.
  EXPECT_EQ(scalar(db_, "SELECT COUNT(DISTINCT barcode) FROM products"), "100");
  // Same seed: the n-th product of both runs has the same cost, price and minimum stock (so each of
  // the 50 numbers pairs with both of its products: 4 pairs, not 2), and the sales the same times and totals.
  const char* kPairs =
      "SELECT COUNT(*) FROM (SELECT avg_cost, price, min_stock, substr(name, -6) AS k FROM products) a "
      "JOIN (SELECT avg_cost, price, min_stock, substr(name, -6) AS k FROM products) b "
      "ON a.k = b.k AND a.avg_cost = b.avg_cost AND a.price = b.price AND a.min_stock = b.min_stock";
  // That is 50 x 4. Each product also pairs with itself, so runs with nothing in common would
  // still give 100.
  EXPECT_EQ(scalar(db_, kPairs), "200");
  // Each of the 5 groups is a sale of the first run and its twin from the second. This also needs
  // the five sales of one run to differ from each other in time or total.
  EXPECT_EQ(scalar(db_,
                   "SELECT COUNT(*) FROM (SELECT created_at, total FROM sales GROUP BY created_at, total "
                   "HAVING COUNT(*) = 2)"),
            "5");
}

TEST_F(SamplefillRun, FailedRunLeavesNoneOfItsRows) {
  ASSERT_EQ(run(args(db_, "5", "2026-01-01", "2026-01-02"), fixed(kTag)).status, 0);
  // Taken after a successful run and never refreshed: both failing cases are measured against this
  // one state, so leftovers of the first would also fail the second.
  auto before = table_counts(db_);

  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string tag;
    // Holds the whole expected text, since it is compared for equality below.
    std::string err_prefix;
  };
  const Case cases[] = {
      // Other letters, the same digits: new names, but the first product's barcode is taken.
      {"barcode collision", [] {}, "01HX3M8P2R5SX7V9W4Y6Z0EFGH",
       "samplefill failed: error returned from database: (code: 2067) UNIQUE constraint failed: products.barcode\n"},
      {"failure among the sales",
       [&] {
         auto conn = db::Connection::open(db_, false);
         // The trigger stays in the file, so this case has to come last; a later one would be
         // refused by it too. Its tag has digits beginning 010 instead of 013, so the barcodes do
         // not collide and the run gets as far as the sales.
         conn->exec_script(
             "CREATE TRIGGER refuse_sales BEFORE INSERT ON sales BEGIN SELECT RAISE(ABORT, 'forced'); "
             "END");
       },
       "01J00000000000000000000001", "samplefill failed: error returned from database: (code: 1811) forced\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    auto r = run(args(db_, "5", "2026-01-01", "2026-01-02"), fixed(c.tag));
    EXPECT_EQ(r.status, 1);
    // The "Seeding" line is printed before the rows are written, so it appears even when the run
    // fails; the summary must not follow it.
    EXPECT_EQ(r.out, "Seeding 5 sales into " + db_ + " for 2026-01-01..2026-01-02\n") << "no partial summary";
    // The numbers are SQLite's extended result codes: 2067 for a unique constraint, 1811 for a
    // trigger that raised an error.
    EXPECT_EQ(r.err, c.err_prefix);
    EXPECT_EQ(table_counts(db_), before);
    // A failed run must leave the file in the same journal mode as a successful one.
    EXPECT_EQ(scalar(db_, "PRAGMA journal_mode"), "wal");
  }
}

}  // namespace
}  // namespace varno::samplefill
