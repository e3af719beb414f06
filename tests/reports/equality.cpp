// The comparison of equality.h.
#include "reports/equality.h"

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "core/app_error.h"
#include "reports/reference.h"

namespace varno::reports::test {

namespace {

using nlohmann::json;
using OptText = std::optional<std::string>;

// The reference's answer as the dispatcher writes it, or its error as {"type","message"}.
std::string reference_text(const std::function<reference::Json()>& compute) {
  try {
    return compute().dump();
  } catch (const AppError& e) {
    return "error " + e.to_json().dump();
  }
}

std::string command_text(Dispatcher& d, const std::string& name, const json& args) {
  Reply r = d.call(name, args);
  return r.ok ? r.json : "error " + r.json;
}

json optional_arg(const OptText& v) { return v ? json(*v) : json(nullptr); }

}  // namespace

void expect_same_answers(Dispatcher& dispatcher, db::Pool& pool, const std::vector<Period>& periods,
                         const Filters& filters) {
  std::vector<OptText> cashiers{std::nullopt};
  for (const auto& c : filters.cashiers) cashiers.push_back(c);
  auto same = [&](const std::string& what, const std::string& name, const json& args,
                  const std::function<reference::Json()>& compute) {
    SCOPED_TRACE(what + " " + args.dump());
    EXPECT_EQ(command_text(dispatcher, name, args), reference_text(compute));
  };
  for (const auto& p : periods) {
    for (const auto& cashier : cashiers) {
      json args = {{"from", p.from}, {"to", p.to}, {"cashierId", optional_arg(cashier)}};
      same(p.name, "get_revenue_report", args,
           [&] { return reference::build_revenue_report(pool, p.from, p.to, cashier); });
      same(p.name, "get_products_report", args, [&] {
        auto conn = pool.acquire();
        return reference::product_totals(*conn, p.from, p.to, cashier);
      });
      for (const char* group : {"day", "month"}) {
        json chart = args;
        chart["groupBy"] = group;
        same(p.name, "get_revenue_chart", chart,
             [&] { return reference::revenue_chart(pool, p.from, p.to, group, cashier); });
      }
    }
    struct History {
      OptText cashier, method, low, high;
    };
    std::vector<History> histories{{},
                                   {{}, {}, filters.amount_low, {}},
                                   {{}, {}, {}, filters.amount_high},
                                   {{}, {}, filters.amount_low, filters.amount_high}};
    for (const auto& c : filters.cashiers) histories.push_back({c, {}, {}, {}});
    for (const auto& m : filters.methods) histories.push_back({{}, m, {}, {}});
    if (!filters.cashiers.empty() && !filters.methods.empty())
      histories.push_back({filters.cashiers[0], filters.methods[0], filters.amount_low, {}});
    for (const auto& h : histories) {
      json args = {{"from", p.from},
                   {"to", p.to},
                   {"cashierId", optional_arg(h.cashier)},
                   {"paymentMethodId", optional_arg(h.method)},
                   {"amountMin", optional_arg(h.low)},
                   {"amountMax", optional_arg(h.high)}};
      same(p.name, "list_sales_history", args,
           [&] { return reference::sales_history(pool, p.from, p.to, h.cashier, h.method, h.low, h.high); });
    }
  }
  same("stock", "get_stock_report", json::object(), [&] { return reference::stock_report(pool); });
}

}  // namespace varno::reports::test
