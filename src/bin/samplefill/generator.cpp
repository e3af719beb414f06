// Row generation of a samplefill run. Draw order is part of the output: every choice takes its step from
// the run's SeededRng exactly where the code makes it, so the same seed and options give the same data.
// Each row is one parameterised INSERT whose text is the same for every row of its kind (so the prepared
// statement is reused from the connection's cache); nothing is read back.
#include "generator.h"

#include <array>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/time.h"
#include "core/ulid.h"

namespace varno::samplefill {

namespace {

// Fills a shop database with seeded sample rows in three steps that build on one another.
// write_reference_data inserts the unit, cashiers, categories, suppliers, payment methods and
// products, and returns the ids that later rows point at. write_shifts turns the cashier ids into
// a calendar of shift ids by day, and generate_sales draws from both to write the sales. The
// random generator must be carried on from the first step to the last, since each draw moves the
// sequence for all that follow. Nothing here begins or commits a transaction, so grouping the rows
// is left to the caller.
constexpr const char* kCancellationReason = "seed cancellation";

struct SeedMethod {
  const char* name;
  bool is_cash;
};
// Sales pick a method by position with equal chance, so adding, removing or reordering entries
// changes the generated data for the same seed.
constexpr std::array<SeedMethod, 4> kPaymentMethods{
    {{"Cash", true}, {"Card", false}, {"Kaspi QR", false}, {"Halyk QR", false}}};

// Unwraps the result of the checked Decimal operations below, so that an amount out of range stops
// the run with an AppError instead of reading an empty optional.
Decimal checked(std::optional<Decimal> v) {
  // The ranges of the generator keep every sum and product far below the decimal limit.
  if (!v) throw AppError::internal("decimal overflow in generated amounts");
  return *v;
}

// Binds the arguments to the question marks in order, so the column list, the placeholders and the
// call's arguments have to be changed together.
template <class... A>
void insert(db::Connection& conn, std::string_view sql, const A&... args) {
  auto st = conn.prepare(sql);
  st.bind_all(args...);
  st.exec();
}

}  // namespace

// A half goes to the even neighbour: 2.345 becomes 2.34 and 2.355 becomes 2.36.
std::string decimal_text(const Decimal& d) { return d.round_dp(2, RoundingMode::MidpointNearestEven).to_string(); }

// The markup is the whole price as a percentage of the cost, not an addition to it: cost 83 with
// markup 117 gives 9711 / 100 = 97.11. Multiplying first keeps the product a whole number, so the
// division leaves at most two decimals.
Decimal product_price(std::uint64_t cost, std::uint64_t markup) {
  auto product = checked(Decimal::from_int(static_cast<std::int64_t>(cost))
                             .checked_mul(Decimal::from_int(static_cast<std::int64_t>(markup))));
  return checked(product.checked_div(Decimal::from_int(100))).round_dp(2, RoundingMode::MidpointNearestEven);
}

// With the whole quantities drawn here the product already fits two decimals, as 97.11 × 3 =
// 291.33. Rounding matters only for a fractional quantity: 97.11 × 0.5 = 48.555 becomes 48.56.
Decimal line_total(const Decimal& price, const Decimal& quantity) {
  return checked(price.checked_mul(quantity)).round_dp(2, RoundingMode::MidpointNearestEven);
}

// Seconds beyond one day carry over into the date, so 90061 seconds after day 0 is day 1 at
// 01:01:01.
std::string format_day_offset(std::int64_t day, std::uint64_t seconds) {
  auto days = day + static_cast<std::int64_t>(seconds / timeutil::kDaySeconds);
  auto s = seconds % timeutil::kDaySeconds;
  return fmt::format("{}T{:02}:{:02}:{:02}Z", timeutil::date_from_days(days), s / 3600, s / 60 % 60, s % 60);
}

// Compares against the ASCII digits only, so other bytes, those of multibyte characters included,
// are dropped: "a1-b23" gives "123", and a text without digits gives an empty string.
std::string digits_only(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// A single draw over all seconds of the range yields both the text and the day's index counted
// from from_days, so the two cannot disagree. The index is what generate_sales uses to find the
// day's shifts.
std::pair<std::string, std::uint64_t> random_sale_timestamp(const GeneratorOptions& o, SeededRng& rng) {
  std::uint64_t offset = rng.below(o.day_count() * timeutil::kDaySeconds);
  return {format_day_offset(o.from_days, offset), offset / timeutil::kDaySeconds};
}

// The products must not be empty. Each line keeps a pointer into that vector, which therefore has
// to outlive the lines and must not be resized meanwhile. The same product may be drawn for more
// than one line.
std::vector<GeneratedSaleLine> build_sale_lines(const std::vector<SeedProduct>& products, SeededRng& rng) {
  std::uint64_t count = rng.below(5);
  // The draw gives 0 to 4 and 0 counts as 1, so one line comes up in two cases of five, and two,
  // three or four lines in one case each.
  if (count == 0) count = 1;
  std::vector<GeneratedSaleLine> lines;
  lines.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const SeedProduct& p = products[rng.below(products.size())];
    auto quantity = Decimal::from_int(static_cast<std::int64_t>(rng.in_range(1, 5)));
    lines.push_back({new_ulid(), &p, quantity, line_total(p.price, quantity)});
  }
  return lines;
}

// The unit and categories are written before the products, whose rows carry their ids. The tag is
// part of each name, which tells apart the rows of runs with different tags.
ReferenceData write_reference_data(db::Connection& conn, const GeneratorOptions& o, const std::string& tag,
                                   SeededRng& rng) {
  ReferenceData ref;

  auto unit_id = new_ulid();
  insert(conn, "INSERT INTO units (id, name) VALUES (?, ?)", unit_id, fmt::format("шт seed {}", tag));

  for (std::uint64_t k = 1; k <= o.cashiers; ++k) {
    auto id = new_ulid();
    insert(conn, "INSERT INTO users (id, name, role, pin_hash) VALUES (?, ?, 'cashier', ?)", id,
           fmt::format("Seed Cashier {}-{:02}", tag, k), fmt::format("seed-pin-hash-{}-{}", tag, k - 1));
    ref.cashier_ids.push_back(std::move(id));
  }

  std::vector<std::string> category_ids;
  for (std::uint64_t k = 1; k <= o.categories; ++k) {
    auto id = new_ulid();
    insert(conn, "INSERT INTO categories (id, name) VALUES (?, ?)", id, fmt::format("Seed Category {}-{:03}", tag, k));
    category_ids.push_back(std::move(id));
  }

  for (int k = 1; k <= 5; ++k) {
    auto id = new_ulid();
    auto name = fmt::format("Seed Supplier {}-{:02}", tag, k);
    // Suppliers are not returned, yet this draw still counts: dropping it would shift the costs,
    // prices and sales drawn after it. The number is padded to seven digits, so 42 is written as
    // 0000042.
    auto phone = fmt::format("+7701{:07}", rng.below(10000000));
    insert(conn, "INSERT INTO suppliers (id, name, phone) VALUES (?, ?, ?)", id, name, phone);
  }

  for (std::size_t p = 0; p < kPaymentMethods.size(); ++p) {
    auto id = new_ulid();
    insert(conn, "INSERT INTO payment_methods (id, name, is_cash, is_active) VALUES (?, ?, ?, 1)", id,
           fmt::format("Seed {} {}-{}", kPaymentMethods[p].name, tag, p), kPaymentMethods[p].is_cash);
    ref.payment_method_ids.push_back(std::move(id));
  }

  // The product's number follows this prefix, padded to eight digits: tag "a1-b2" and product 7
  // give 291200000007.
  auto barcode_prefix = "29" + digits_only(tag);
  auto opening_document = fmt::format("seed-opening-{}", tag);
  for (std::uint64_t k = 1; k <= o.products; ++k) {
    auto cost_n = rng.in_range(80, 4500);
    auto markup = rng.in_range(115, 190);
    auto min_stock = rng.in_range(5, 30);
    bool age_restricted = rng.percent_chance(8);

    SeedProduct sp;
    sp.id = new_ulid();
    sp.cost = Decimal::from_int(static_cast<std::int64_t>(cost_n));
    sp.price = product_price(cost_n, markup);
    // The texts are made once and kept with the product, so its sale lines, return lines and stock
    // movements repeat exactly what its own row says. Normalising drops trailing zeros.
    sp.cost_text = decimal_text(sp.cost.normalize());
    sp.price_text = decimal_text(sp.price.normalize());
    // Categories are dealt out in turn: with three of them, products 1 to 4 get the first, second,
    // third and first again. There must be at least one, since the index is a remainder by their
    // number.
    insert(conn,
           "INSERT INTO products (id, name, barcode, unit_id, category_id, avg_cost, price, min_stock, "
           "age_restricted, is_active) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
           sp.id, fmt::format("Seed Product {}-{:06}", tag, k), fmt::format("{}{:08}", barcode_prefix, k), unit_id,
           category_ids[(k - 1) % category_ids.size()], sp.cost_text, sp.price_text,
           decimal_text(Decimal::from_int(static_cast<std::int64_t>(min_stock))), age_restricted);

    // Opening stock is written as a receipt movement, not as a field of the product, and all
    // products share one document id.
    auto opening = Decimal::from_int(static_cast<std::int64_t>(rng.in_range(1000, 25000)));
    insert(conn,
           "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id) "
           "VALUES (?, ?, ?, ?, 'receipt', ?)",
           new_ulid(), sp.id, decimal_text(opening), sp.cost_text, opening_document);
    ref.products.push_back(std::move(sp));
  }
  return ref;
}

// Writes one closed shift per cashier and day and takes no draws. The calendar's index is the
// day's distance from from_days, the same index random_sale_timestamp returns, so both need the
// same options.
ShiftCalendar write_shifts(db::Connection& conn, const GeneratorOptions& o,
                           const std::vector<std::string>& cashier_ids) {
  ShiftCalendar calendar;
  for (std::uint64_t d = 0; d < o.day_count(); ++d) {
    auto date = timeutil::date_from_days(o.from_days + static_cast<std::int64_t>(d));
    auto opened = date + "T08:00:00Z";
    auto closed = date + "T22:00:00Z";
    // Added before the cashiers are visited, so each day has its entry and the indexes stay
    // aligned with the dates.
    auto& day = calendar.emplace_back();
    for (const auto& cashier : cashier_ids) {
      auto id = new_ulid();
      insert(conn, "INSERT INTO shifts (id, user_id, opened_at, closed_at, status) VALUES (?, ?, ?, ?, 'closed')", id,
             cashier, opened, closed);
      day.push_back(std::move(id));
    }
  }
  return calendar;
}

// Needs a calendar covering every day of the options, with at least one shift in each day, and at
// least one product and one payment method, because it picks from each by a draw below its size.
RunSummary generate_sales(db::Connection& conn, const GeneratorOptions& o, SeededRng& rng,
                          const ShiftCalendar& calendar, const std::vector<SeedProduct>& products,
                          const std::vector<std::string>& payment_method_ids) {
  RunSummary sum;
  // These three are taken from the options, while the shifts are counted from the calendar and the
  // remaining counters grow as rows are written.
  sum.users = o.cashiers;
  sum.categories = o.categories;
  sum.products = o.products;
  for (const auto& day : calendar) sum.shifts += day.size();

  for (std::uint64_t i = 0; i < o.sales; ++i) {
    // Every choice of the sale, in draw order, before its first insert.
    auto [time, day] = random_sale_timestamp(o, rng);
    const auto& shifts = calendar[day];
    const std::string& shift_id = shifts[rng.below(shifts.size())];
    auto sale_id = new_ulid();
    auto lines = build_sale_lines(products, rng);
    Decimal total;
    // Adds the line totals already rounded, so the sale's total equals the sum of the amounts
    // stored in its lines.
    for (const auto& l : lines) total = checked(total.checked_add(l.line_total));
    auto total_text = decimal_text(total);
    bool cancelled = rng.percent_chance(o.cancel_percent);
    // A cancelled sale skips the second draw, so it is never returned as well, and making that
    // draw unconditional would change all later sales. The return percentage applies to what is
    // left: 10 percent cancelled and 20 percent returned make about 18 percent of all sales
    // returned.
    bool returned = !cancelled && rng.percent_chance(o.return_percent);
    std::optional<std::string> cancelled_at;
    if (cancelled) cancelled_at = format_day_offset(o.from_days, i % timeutil::kDaySeconds);
    const std::string& method_id = payment_method_ids[rng.below(payment_method_ids.size())];

    insert(conn,
           "INSERT INTO sales (id, shift_id, total, created_at, status, cancelled_at, cancellation_reason) "
           "VALUES (?, ?, ?, ?, ?, ?, ?)",
           sale_id, shift_id, total_text, time, cancelled ? "cancelled" : "completed", cancelled_at,
           cancelled ? std::optional<std::string>(kCancellationReason) : std::nullopt);
    ++sum.sales;

    // Texts of each line, shared by its sale line, movements and return line.
    struct LineText {
      // The negated quantity takes stock out for the sale; the positive one serves the sale line
      // and puts the stock back on a cancellation or return.
      std::string quantity, negated, total;
    };
    std::vector<LineText> texts;
    texts.reserve(lines.size());
    for (const auto& l : lines) {
      texts.push_back({decimal_text(l.quantity), decimal_text(l.quantity.negated()), decimal_text(l.line_total)});
      const auto& t = texts.back();
      insert(conn,
             "INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             l.id, sale_id, l.product->id, t.quantity, l.product->price_text, t.total);
      // A sale's movement names the sale line as its document, not the sale, whereas the movements
      // that undo it name the cancellation or the return.
      insert(conn,
             "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id, "
             "created_at) VALUES (?, ?, ?, ?, 'sale', ?, ?)",
             new_ulid(), l.product->id, t.negated, l.product->cost_text, l.id, time);
      ++sum.sale_lines;
    }

    // One payment covers the whole total, and the amount tendered equals it, so there is no change
    // to give.
    insert(conn,
           "INSERT INTO sale_payments (id, sale_id, payment_method_id, amount, amount_tendered) "
           "VALUES (?, ?, ?, ?, ?)",
           new_ulid(), sale_id, method_id, total_text, total_text);
    ++sum.payments;

    if (cancelled) {
      auto cancellation_id = new_ulid();
      insert(conn, "INSERT INTO sale_cancellations (id, sale_id, reason, created_at) VALUES (?, ?, ?, ?)",
             cancellation_id, sale_id, kCancellationReason, *cancelled_at);
      // Each line gets an opposite movement at the same cost: -3 from the sale and +3 here leave
      // the stock as it was. The sale's own lines and payment stay in place.
      for (std::size_t k = 0; k < lines.size(); ++k)
        insert(conn,
               "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id, "
               "created_at) VALUES (?, ?, ?, ?, 'cancellation', ?, ?)",
               new_ulid(), lines[k].product->id, texts[k].quantity, lines[k].product->cost_text, cancellation_id,
               *cancelled_at);
      ++sum.cancellations;
    }

    // A return takes back the entire sale: every line in full, under the same shift and time, with
    // the total refunded to the method that paid.
    if (returned) {
      auto return_id = new_ulid();
      insert(conn, "INSERT INTO returns (id, sale_id, shift_id, total, created_at) VALUES (?, ?, ?, ?, ?)", return_id,
             sale_id, shift_id, total_text, time);
      for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto& l = lines[k];
        insert(conn,
               "INSERT INTO return_lines (id, return_id, sale_line_id, product_id, quantity, price_per_unit, "
               "line_total) VALUES (?, ?, ?, ?, ?, ?, ?)",
               new_ulid(), return_id, l.id, l.product->id, texts[k].quantity, l.product->price_text, texts[k].total);
        insert(conn,
               "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id, "
               "created_at) VALUES (?, ?, ?, ?, 'return', ?, ?)",
               new_ulid(), l.product->id, texts[k].quantity, l.product->cost_text, return_id, time);
      }
      insert(conn, "INSERT INTO return_payments (id, return_id, payment_method_id, amount) VALUES (?, ?, ?, ?)",
             new_ulid(), return_id, method_id, total_text);
      ++sum.returns;
    }
  }
  return sum;
}

}  // namespace varno::samplefill
