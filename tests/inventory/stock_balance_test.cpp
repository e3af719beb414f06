// The stock kept in memory against the journal itself: random receipts, write-offs, sales, cancellations and
// returns through the dispatcher, some of them refused or rolled back part-way, and after each one the
// stock list and every sale's stock check agree with the exact sum of the journal's rows, and the product
// list's sale-line counts (kept in memory the same way) with a count of the lines themselves.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "core/decimal.h"
#include "support/shop_fixture.h"

namespace varno {
namespace {

using nlohmann::json;

class StockBalanceTest : public test::ShopFixture {
 protected:
  // The journal summed row by row with exact decimals, as normalised text per product.
  std::map<std::string, std::string> journal() {
    std::map<std::string, Decimal> sums;
    auto conn = state_->pool->acquire();
    auto st = conn->prepare("SELECT product_id, quantity FROM stock_movements");
    while (st.step()) sums[st.text(0)] = *sums[st.text(0)].checked_add(*Decimal::parse(st.text(1)));
    std::map<std::string, std::string> out;
    for (const auto& id : products_) out[id] = sums[id].normalize().to_string();
    return out;
  }
  std::map<std::string, std::string> listed() {
    auto a = call("get_stock_levels");
    EXPECT_TRUE(a.ok) << a.value.dump();
    std::map<std::string, std::string> out;
    for (const auto& level : a.value) out[level["product_id"]] = level["current_stock"];
    return out;
  }
  Decimal journal_stock(const std::string& id) { return *Decimal::parse(journal()[id]); }
  std::map<std::string, std::int64_t> lines_counted() {
    std::map<std::string, std::int64_t> out;
    auto conn = state_->pool->acquire();
    auto st = conn->prepare(
        "SELECT p.id, COUNT(l.id) FROM products p LEFT JOIN sale_lines l ON l.product_id = p.id "
        "GROUP BY p.id");
    while (st.step()) out[st.text(0)] = st.int64(1);
    return out;
  }
  std::map<std::string, std::int64_t> lines_listed() {
    auto a = call("get_products");
    EXPECT_TRUE(a.ok) << a.value.dump();
    std::map<std::string, std::int64_t> out;
    for (const auto& p : a.value) out[p["id"]] = p["sales_count"];
    return out;
  }

  std::vector<std::string> products_;
};

TEST_F(StockBalanceTest, EqualsTheJournalAfterEveryDocumentCommittedOrNot) {
  login_as(owner_);
  for (const char* name : {"А", "Б", "В", "Г"}) products_.push_back(add_product(name, "100"));
  std::string shift = open_shift_as(owner_);
  // A product that a document names after its good lines: the document fails after writing movements.
  std::string gone = add_product("Снят", "100", "5");
  sql("UPDATE products SET is_active = 0 WHERE id = '" + gone + "'");

  std::mt19937 rng(20240601);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  auto qty = [&] {
    static const char* q[] = {"1", "2", "0.5", "1.250", "3", "0.75", "10"};
    return std::string(q[pick(std::size(q))]);
  };
  std::vector<std::pair<std::string, std::string>> open_sales;  // id, total
  int committed = 0, refused = 0;

  EXPECT_EQ(listed(), journal()) << "first read builds the balance";
  EXPECT_EQ(lines_listed(), lines_counted());
  for (int step = 0; step < 160; ++step) {
    SCOPED_TRACE(step);
    const std::string& p = products_[pick(products_.size())];
    test::Answer a{true, {}};
    switch (pick(6)) {
      case 0:
      case 1: {
        json lines = json::array({{{"productId", p}, {"quantity", qty()}, {"costPerUnit", "50"}}});
        if (pick(4) == 0) lines.push_back({{"productId", gone}, {"quantity", "1"}, {"costPerUnit", "50"}});
        a = call("receive_goods", {{"lines", lines}});
        break;
      }
      case 2: {
        json lines = json::array({{{"productId", p}, {"quantity", qty()}}});
        if (pick(4) == 0) lines.push_back({{"productId", gone}, {"quantity", "1"}});
        a = call("write_off", {{"lines", lines}});
        break;
      }
      case 3: {
        // The sale's own stock check must agree with the journal: refused exactly when it lacks stock.
        std::string q = qty();
        Decimal want = *Decimal::parse(q);
        Decimal have = journal_stock(p);
        std::string total = (*want.checked_mul_round(*Decimal::parse("100"), 2, RoundingMode::MidpointAwayFromZero))
                                .normalize()
                                .to_string();
        a = sell(shift, json::array({line(p, q, "100")}), json::array({pay(cash_, total, total)}));
        if (have > Decimal() && have >= want) {
          EXPECT_TRUE(a.ok) << a.value.dump();
          if (a.ok) open_sales.emplace_back(a.value["sale"]["id"], total);
        } else {
          EXPECT_EQ(a.error_type(), "Validation");
          // "… доступно N, нужно M": N as the check summed it, compared by value.
          std::string m = a.error_message();
          auto at = m.find("доступно ");
          ASSERT_NE(at, std::string::npos) << m;
          at += std::string("доступно ").size();
          auto shown = Decimal::parse(m.substr(at, m.find(',', at) - at));
          ASSERT_TRUE(shown) << m;
          EXPECT_EQ(shown->normalize().to_string(), have > Decimal() ? have.to_string() : "0") << m;
        }
        break;
      }
      case 4:
        if (open_sales.empty()) continue;
        a = call("cancel_sale", {{"saleId", open_sales[pick(open_sales.size())].first}});
        break;
      case 5: {
        if (open_sales.empty()) continue;
        auto [id, total] = open_sales[pick(open_sales.size())];
        a = call("create_return", {{"saleId", id},
                                   {"shiftId", shift},
                                   {"payments", json::array({{{"paymentMethodId", cash_}, {"amount", total}}})}});
        break;
      }
    }
    (a.ok ? committed : refused)++;
    EXPECT_EQ(listed(), journal());
    EXPECT_EQ(lines_listed(), lines_counted());
  }
  EXPECT_GT(committed, 40);
  EXPECT_GT(refused, 10) << "refused and rolled-back documents are part of the run";

  // Rows written by hand, not by a command of this program, are read at the next call all the same.
  add_stock(products_[0], "7.125");
  EXPECT_EQ(listed(), journal());
  EXPECT_EQ(listed()[products_[0]], journal()[products_[0]]);
}

}  // namespace
}  // namespace varno
