// The comparison of equality.h: each command's answer read into the reference's facts (keyed rows of field
// texts), compared with them field by field, and its order checked against the report's rule.
#include "reports/equality.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "core/app_error.h"
#include "core/decimal.h"
#include "reports/reference.h"

namespace varno::reports::test {

namespace {

using nlohmann::json;
using OptText = std::optional<std::string>;
using reference::Fields;
using reference::Rows;

// The cut is applied on this side too: with 620 products in the reference the answer must hold
// 500, with 12 it must hold 12. The number has to match the limit the commands use, or the size
// check fails.
constexpr std::size_t kProductsLimit = 500;

// An unused filter is sent as an explicit null, so the argument's name is present either way.
json optional_arg(const OptText& v) { return v ? json(*v) : json(nullptr); }

// Strings lose their quotes and other values take their JSON text: 3 becomes "3", true "true",
// null "null". The comparison therefore does not tell the number 3 from the string "3".
std::string text_of(const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

Fields fields_of(const json& record) {
  Fields out;
  for (const auto& [name, value] : record.items()) out[name] = text_of(value);
  return out;
}

// The answer's records by the text of `key`; a key met twice fails.
Rows rows_of(const json& records, const std::string& key) {
  // emplace keeps the first of two rows with one key; the second is reported and dropped. The map
  // does not keep the answer's order, which is why expect_ordered works on the records themselves.
  Rows out;
  for (const auto& record : records)
    if (!out.emplace(text_of(record.at(key)), fields_of(record)).second)
      ADD_FAILURE() << "two rows with " << key << " " << record.at(key);
  return out;
}

// Every reference row is in the answer with every field the reference knows equal; no row more.
void expect_rows(const std::string& what, const Rows& expected, const Rows& answered) {
  // This loop finds missing rows and differing fields, the one below finds rows too many. A field
  // that only the answer has is not compared.
  for (const auto& [key, fields] : expected) {
    auto it = answered.find(key);
    if (it == answered.end()) {
      ADD_FAILURE() << what << ": row " << key << " missing";
      continue;
    }
    for (const auto& [name, value] : fields) {
      auto f = it->second.find(name);
      EXPECT_EQ(f == it->second.end() ? "<absent>" : f->second, value) << what << ": row " << key << " " << name;
    }
  }
  for (const auto& [key, fields] : answered)
    if (!expected.count(key)) ADD_FAILURE() << what << ": row " << key << " answered but not expected";
}

// Amounts must be compared by value: as text, "1000" would sort before "27". The parse result is
// dereferenced directly, so v has to be a string holding a decimal.
Decimal number(const json& v) { return *Decimal::parse(v.get<std::string>()); }

// The records follow `before` (a strict order: true when a comes first).
void expect_ordered(const std::string& what, const json& records,
                    const std::function<bool(const json&, const json&)>& before) {
  // Comparing neighbours is enough because the order is transitive. Starting at 1 lets an empty or
  // one-row answer pass; neighbours that tie completely fail, as neither comes before the other.
  for (std::size_t i = 1; i < records.size(); ++i)
    EXPECT_TRUE(before(records[i - 1], records[i]))
        << what << ": " << records[i - 1].dump() << " before " << records[i].dump();
}

// Higher `field` first, equal ones by `key` (ids are in byte order).
std::function<bool(const json&, const json&)> descending(const std::string& field, const std::string& key) {
  // Captured by copy, since the returned function outlives the references field and key.
  return [=](const json& a, const json& b) {
    Decimal x = number(a.at(field)), y = number(b.at(field));
    // The id decides only when neither amount is smaller: 30 "b" comes before 27 "a", and 27 "a"
    // before 27 "b".
    return y < x || (!(x < y) && a.at(key).get<std::string>() < b.at(key).get<std::string>());
  };
}

// The best `limit` rows of the reference by revenue, ties by id: the answer holds exactly those, best first.
void expect_best_products(const std::string& what, const Rows& all, const json& answered) {
  EXPECT_EQ(answered.size(), std::min(all.size(), kProductsLimit)) << what;
  expect_ordered(what, answered, descending("totalRevenue", "productId"));
  // The reference rows whose ids were answered. An answered id that the reference lacks never gets
  // in here, so expect_rows reports it as not expected.
  Rows kept;
  for (const auto& [id, fields] : all)
    if (std::any_of(answered.begin(), answered.end(), [&](const json& r) { return r.at("productId") == id; }))
      kept.emplace(id, fields);
  expect_rows(what, kept, rows_of(answered, "productId"));
  // back() needs at least one row; an empty answer has already been judged by the size check.
  if (answered.empty()) return;
  const json& last = answered.back();
  // The answer is in order, so its last row is the weakest one kept, and each row left out must
  // come after it. With 100 "p5" last, a left-out 100 "p7" passes and 100 "p3" fails.
  json left_out = json::array();
  for (const auto& [id, fields] : all)
    if (!kept.count(id)) left_out.push_back({{"productId", id}, {"totalRevenue", fields.at("totalRevenue")}});
  for (const auto& r : left_out) EXPECT_TRUE(descending("totalRevenue", "productId")(last, r)) << what << r.dump();
}

void expect_revenue(const std::string& what, const reference::RevenueFacts& facts, const json& a) {
  Fields totals;
  for (const auto& [name, value] : facts.totals) totals[name] = text_of(a.at(name));
  EXPECT_EQ(totals, facts.totals) << what;
  // Here the whole object is compared, so an extra field in the answer fails too, unlike in
  // expect_rows. Without a comparison in the facts the answer must say null.
  if (facts.comparison)
    EXPECT_EQ(fields_of(a.at("comparison")), *facts.comparison) << what;
  else
    EXPECT_TRUE(a.at("comparison").is_null()) << what;
  // Keyed by name, so two answered entries with the same method name count as a duplicate row.
  expect_rows(what + " byPaymentMethod", facts.by_method, rows_of(a.at("byPaymentMethod"), "paymentMethodName"));
  expect_ordered(what + " byPaymentMethod", a.at("byPaymentMethod"), [](const json& x, const json& y) {
    return x.at("paymentMethodName").get<std::string>() < y.at("paymentMethodName").get<std::string>();
  });
  expect_rows(what + " byCashier", facts.by_cashier, rows_of(a.at("byCashier"), "cashierId"));
  expect_ordered(what + " byCashier", a.at("byCashier"), descending("amount", "cashierId"));
  expect_rows(what + " shifts", facts.shifts, rows_of(a.at("shifts"), "shiftId"));
  expect_ordered(what + " shifts", a.at("shifts"), [](const json& x, const json& y) {
    // Latest opening first, compared as text; shifts opened at the same moment go by ascending id.
    const auto xo = x.at("openedAt").get<std::string>(), yo = y.at("openedAt").get<std::string>();
    return yo < xo || (xo == yo && x.at("shiftId").get<std::string>() < y.at("shiftId").get<std::string>());
  });
  expect_best_products(what + " products", facts.products, a.at("products"));
}

// Runs the reference and the command: the same error, or an answer that `check` compares with the facts.
template <class Facts>
void expect_same(Dispatcher& d, const std::string& what, const std::string& name, const json& args,
                 const std::function<Facts()>& compute, const std::function<void(const Facts&, const json&)>& check) {
  SCOPED_TRACE(what + " " + name + " " + args.dump());
  Reply r = d.call(name, args);
  // Optional because the facts are assigned inside the try and used after it.
  std::optional<Facts> facts;
  try {
    facts = compute();
  } catch (const AppError& e) {
    // An answer where the reference threw gets the prefix "answered ", so it cannot equal the
    // error text and the message shows what came back.
    EXPECT_EQ(r.ok ? "answered " + r.json : r.json, e.to_json().dump());
    return;
  }
  // A fatal failure leaves only this function; the caller goes on with its next command.
  ASSERT_TRUE(r.ok) << r.json;
  check(*facts, json::parse(r.json));
}

}  // namespace

void expect_same_answers(Dispatcher& dispatcher, db::Pool& pool, const std::vector<Period>& periods,
                         const Filters& filters) {
  // The leading nullopt is the run without a cashier filter. With two cashiers and three methods a
  // period takes 3 x 4 report calls and 10 history calls, 22 in all.
  std::vector<OptText> cashiers{std::nullopt};
  for (const auto& c : filters.cashiers) cashiers.push_back(c);
  for (const auto& p : periods) {
    for (const auto& cashier : cashiers) {
      json args = {{"from", p.from}, {"to", p.to}, {"cashierId", optional_arg(cashier)}};
      // The facts type is written out because it cannot be deduced from a lambda passed as a
      // std::function.
      expect_same<reference::RevenueFacts>(
          dispatcher, p.name, "get_revenue_report", args,
          [&] { return reference::revenue_report(pool, p.from, p.to, cashier); },
          [&](const auto& facts, const json& a) { expect_revenue(p.name, facts, a); });
      expect_same<Rows>(
          dispatcher, p.name, "get_products_report", args,
          [&] { return reference::product_totals(pool, p.from, p.to, cashier); },
          [&](const Rows& all, const json& a) { expect_best_products(p.name, all, a); });
      for (const char* group : {"day", "month"}) {
        json chart = args;
        chart["groupBy"] = group;
        expect_same<Rows>(
            dispatcher, p.name, "get_revenue_chart", chart,
            [&] { return reference::revenue_chart(pool, p.from, p.to, group, cashier); },
            [&](const Rows& points, const json& a) {
              expect_rows(p.name, points, rows_of(a, "period"));
              // A strict order, so a bucket that appears twice in a row fails here as well as in
              // rows_of.
              expect_ordered(p.name, a, [](const json& x, const json& y) {
                return x.at("period").get<std::string>() < y.at("period").get<std::string>();
              });
            });
      }
    }
    struct History {
      OptText cashier, method, low, high;
    };
    // No filter, then the lower bound, the upper bound and both together.
    std::vector<History> histories{{},
                                   {{}, {}, filters.amount_low, {}},
                                   {{}, {}, {}, filters.amount_high},
                                   {{}, {}, filters.amount_low, filters.amount_high}};
    for (const auto& c : filters.cashiers) histories.push_back({c, {}, {}, {}});
    for (const auto& m : filters.methods) histories.push_back({{}, m, {}, {}});
    // The filters combined once; the check keeps [0] away from an empty list.
    if (!filters.cashiers.empty() && !filters.methods.empty())
      histories.push_back({filters.cashiers[0], filters.methods[0], filters.amount_low, {}});
    for (const auto& h : histories) {
      json args = {{"from", p.from},
                   {"to", p.to},
                   {"cashierId", optional_arg(h.cashier)},
                   {"paymentMethodId", optional_arg(h.method)},
                   {"amountMin", optional_arg(h.low)},
                   {"amountMax", optional_arg(h.high)}};
      expect_same<std::vector<Fields>>(
          dispatcher, p.name, "list_sales_history", args,
          [&] { return reference::sales_history(pool, p.from, p.to, h.cashier, h.method, h.low, h.high); },
          [&](const std::vector<Fields>& rows, const json& a) {
            // Newest first is the old statement's own order, so the rows are compared in order.
            ASSERT_EQ(a.size(), rows.size());
            // Indexing a by i relies on the size assertion above, which leaves the lambda when the
            // counts differ.
            for (std::size_t i = 0; i < rows.size(); ++i) {
              Fields answered = fields_of(a[i]), known;
              // Reduced to the fields the reference knows, so further fields in the answer do not
              // count as a difference.
              for (const auto& [name, value] : rows[i])
                known[name] = answered.count(name) ? answered[name] : "<absent>";
              EXPECT_EQ(known, rows[i]) << "row " << i;
            }
          });
    }
  }
  // Stock takes no period or filter, so one call after the loops is enough.
  expect_same<Rows>(
      dispatcher, "stock", "get_stock_report", json::object(), [&] { return reference::stock_report(pool); },
      [](const Rows& rows, const json& a) {
        expect_rows("stock", rows, rows_of(a, "productId"));
        expect_ordered("stock", a, [](const json& x, const json& y) {
          const auto xn = x.at("productName").get<std::string>(), yn = y.at("productName").get<std::string>();
          return xn < yn || (xn == yn && x.at("productId").get<std::string>() < y.at("productId").get<std::string>());
        });
      });
}

}  // namespace varno::reports::test
