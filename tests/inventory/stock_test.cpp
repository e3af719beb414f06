// The stock journal's shared queries called directly, stock levels, and the document lists and details.
// Who may call each command is in the access matrix (tests/session).
#include <gtest/gtest.h>

#include "core/log.h"
#include "inventory_fixture.h"
#include "modules/inventory/queries.h"

namespace varno::test {
namespace {

using nlohmann::json;
namespace q = inventory::queries;

// Covers the stock code at two levels: the query functions are called directly on a pooled
// connection, while the lists and details are asked for as commands through call(). Each test
// seeds its own rows with product(), movement() or plain SQL, so broken quantities and fixed
// creation times can be set up at will. Decimals are compared as text, which makes the number of
// places part of the check: the stock query answers 7.00 where the stock list would drop the
// trailing zeros.
class Stock : public InventoryFixture {};

TEST_F(Stock, StoredDecimalsAndCurrentStock) {
  EXPECT_EQ(q::read_stored_decimal("12.50").to_string(), "12.50");
  for (const char* bad : {"", "abc"}) {
    // A new capture for each bad text, so the count of one below covers this round's event alone.
    log::Capture cap;
    try {
      q::read_stored_decimal(bad);
      // Reached only if the call returns; it marks the test failed without throwing, so the checks
      // after the catch still run.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const AppError& e) {
      EXPECT_EQ(e, AppError::internal("Invalid decimal in database"));
    }
    auto events = cap.find("[FIX:stock-decimal] invalid stored decimal");
    // ASSERT rather than EXPECT, because the next lines index events[0].
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, log::Level::Error);
    EXPECT_EQ(events[0].target, "varno_lib::modules::inventory::queries");
    // The rejected text is not attached to the event as a field.
    EXPECT_TRUE(events[0].fields.empty());
  }

  product("p1");
  product("big");
  product("bad");
  movement("p1", "10");
  movement("p1", "-2.5", "sale");
  movement("p1", "-0.50", "writeoff");
  // This is 2^96 - 1. One such row is readable by itself; it is adding the second that overflows,
  // so the error is about the sum and not about parsing.
  const std::string max = "79228162514264337593543950335";
  movement("big", max);
  movement("big", max);
  movement("bad", "x");
  auto conn = state_->pool->acquire();
  // 10 - 2.5 - 0.50 gives 7.00: the sum keeps the most places found among the rows and is not
  // normalised.
  EXPECT_EQ(q::get_current_stock(*conn, "p1").to_string(), "7.00");
  // No rows sum to a plain zero, so this query cannot tell an unknown product from one without
  // movements.
  EXPECT_EQ(q::get_current_stock(*conn, "no such product").to_string(), "0");
  EXPECT_THROW(
      try { q::get_current_stock(*conn, "big"); } catch (const AppError& e) {
        EXPECT_EQ(e, AppError::internal("Stock overflow"));
        // Thrown again after the comparison, otherwise EXPECT_THROW would see no exception and
        // fail.
        throw;
      },
      AppError);
  EXPECT_THROW(q::get_current_stock(*conn, "bad"), AppError);
}

TEST_F(Stock, ActiveCheckAndMovementInsert) {
  product("p1", "Товар", "1250.5000");
  product("off", "Снят", "0", false);
  auto conn = state_->pool->acquire();
  EXPECT_NO_THROW(q::ensure_product_active(*conn, "p1"));
  // An inactive product and a missing one get the same message; the product_id field of the log
  // event is what tells them apart.
  for (const char* id : {"off", "missing"}) {
    log::Capture cap;
    try {
      q::ensure_product_active(*conn, id);
      ADD_FAILURE() << id;
    } catch (const AppError& e) {
      EXPECT_EQ(e, AppError::validation("Товар недоступен"));
    }
    auto w = cap.find("[FIX:document-validation] product unavailable");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(*w[0].field("product_id"), id);
  }
  // All four stored places come back, with no rounding to money.
  EXPECT_EQ(q::get_product_avg_cost(*conn, "p1").to_string(), "1250.5000");
  // Unlike the active check above, a missing product surfaces here as a DbError, and it takes
  // from_db_error to turn it into the "Record not found" answer.
  try {
    q::get_product_avg_cost(*conn, "missing");
    ADD_FAILURE();
  } catch (const db::DbError& e) {
    EXPECT_EQ(db::from_db_error(e), AppError::not_found("Record not found"));
  }

  // The quantity is signed, negative for goods going out, and is echoed with its three places; a
  // movement may have no document.
  auto m =
      q::insert_movement(*conn, "mv1", "p1", *Decimal::parse("-2.500"), *Decimal::parse("7"), "sale", std::nullopt);
  EXPECT_EQ(m.quantity, "-2.500");
  EXPECT_FALSE(m.document_id.has_value());
  // The type "gift" is refused with a DbError, and the count below shows that only mv1 was stored.
  EXPECT_THROW(q::insert_movement(*conn, "mv2", "p1", Decimal::from_int(1), Decimal(), "gift", "d"), db::DbError);
  EXPECT_EQ(count("stock_movements"), 1);
}

TEST_F(Stock, StockLevels) {
  // With no products the answer is an empty array, not null.
  EXPECT_EQ(call("get_stock_levels").value, json::array());
  product("b", "Яблоко", "1250.5000");
  // Two names that differ only in the case of the first letter. The expected order is Апельсин,
  // Яблоко, апельсин, because capitals come before small letters by character code; an order that
  // ignored case would put "c" next to "a".
  product("a", "Апельсин");
  product("c", "апельсин");
  product("off", "Снят", "0", false);
  sql("UPDATE products SET barcode = '4870001' WHERE id = 'a'");
  movement("a", "10");
  movement("a", "-2.50", "sale");
  movement("b", "5");
  movement("b", "-5", "sale");
  movement("c", "-2", "sale");
  movement("off", "3");

  auto a = call("get_stock_levels");
  ASSERT_TRUE(a.ok) << a.value.dump();
  // Stock is normalised, so 10 - 2.50 shows as 7.5 and 5 - 5 as 0, while avg_cost keeps its stored
  // places. A negative balance is listed as it is, not raised to zero.
  EXPECT_EQ(a.value, json::parse(R"([
    {"product_id":"a","product_name":"Апельсин","barcode":"4870001","unit_name":"шт","current_stock":"7.5","avg_cost":"0"},
    {"product_id":"b","product_name":"Яблоко","barcode":null,"unit_name":"шт","current_stock":"0","avg_cost":"1250.5000"},
    {"product_id":"c","product_name":"апельсин","barcode":null,"unit_name":"шт","current_stock":"-2","avg_cost":"0"}])"));

  // Asked for, the inactive product comes with its real stock, in name order; false is the default.
  auto all = call("get_stock_levels", {{"includeInactive", true}});
  ASSERT_TRUE(all.ok) << all.value.dump();
  std::vector<std::pair<std::string, std::string>> stocks;
  for (const auto& l : all.value) stocks.emplace_back(l["product_id"], l["current_stock"]);
  // Here "off" falls between "a" and "b", which ordering by id could not give.
  EXPECT_EQ(stocks,
            (std::vector<std::pair<std::string, std::string>>{{"a", "7.5"}, {"off", "3"}, {"b", "0"}, {"c", "-2"}}));
  EXPECT_EQ(call("get_stock_levels", {{"includeInactive", false}}).value, a.value);
  // An explicit null counts as the argument left out, whereas a string in place of the boolean is
  // refused.
  EXPECT_EQ(call("get_stock_levels", {{"includeInactive", nullptr}}).value, a.value);
  EXPECT_FALSE(call("get_stock_levels", {{"includeInactive", "yes"}}).ok);

  // A bad row of an unlisted product still fails the whole list.
  movement("off", "oops");
  auto bad = call("get_stock_levels");
  EXPECT_EQ(bad.error_type(), "Internal");
  EXPECT_EQ(bad.error_message(), "Invalid decimal in database");
}

TEST_F(Stock, ListsAndDetails) {
  EXPECT_EQ(call("list_receipts").value, json::array());
  EXPECT_EQ(call("list_writeoffs").value, json::array());
  // Written by SQL to fix the creation times. The older document goes in first, so a list in
  // insertion order would fail the newest-first checks below.
  sql("INSERT INTO receipts (id, supplier_id, notes, created_at) VALUES "
      "('r-old', 's1', NULL, '2024-01-01T10:00:00Z'), ('r-new', NULL, 'n', '2024-01-02T10:00:00Z');"
      "INSERT INTO writeoffs (id, reason, created_at) VALUES "
      "('w-old', 'a', '2024-01-01T10:00:00Z'), ('w-new', NULL, '2024-01-03T10:00:00Z');");

  auto receipts = call("list_receipts").value;
  ASSERT_EQ(receipts.size(), 2u);
  // A receipt without a supplier must stay in the list with a null name, not drop out because
  // there is no supplier to match.
  EXPECT_EQ(receipts[0], json::parse(R"({"id":"r-new","supplier_id":null,"supplier_name":null,"notes":"n",
                                         "created_at":"2024-01-02T10:00:00Z","lines_count":0})"));
  EXPECT_EQ(receipts[1]["supplier_name"], "ТОО Поставщик");
  auto writeoffs = call("list_writeoffs").value;
  ASSERT_EQ(writeoffs.size(), 2u);
  EXPECT_EQ(writeoffs[0]["id"], "w-new");
  EXPECT_TRUE(writeoffs[0]["reason"].is_null());

  EXPECT_EQ(call("get_receipt_detail", {{"id", "r-old"}}).value["lines"], json::array());
  // The ids are crossed on purpose: w-old exists, but as a write-off, so the receipt lookup must
  // not find it. An empty id is looked up like another and leaves the message ending in a space.
  const struct {
    const char* command;
    const char* id;
    const char* message;
  } missing[] = {
      {"get_receipt_detail", "w-old", "receipt w-old"},
      {"get_receipt_detail", "", "receipt "},
      {"get_writeoff_detail", "r-old", "writeoff r-old"},
  };
  for (const auto& m : missing) {
    auto a = call(m.command, {{"id", m.id}});
    EXPECT_EQ(a.error_type(), "NotFound");
    EXPECT_EQ(a.error_message(), m.message);
  }
  // Argument errors come first, even without a session.
  login_as(std::nullopt);
  EXPECT_EQ(call("get_receipt_detail", {{"id", 7}}).error_text(),
            "invalid args `id` for command `get_receipt_detail`: invalid type: integer `7`, expected a string");
}

// Each listed receipt counts its own lines, after the header's fields; a receipt without lines counts none.
TEST_F(Stock, ListedReceiptsCountTheirLines) {
  product("p1");
  product("p2");
  sql("INSERT INTO receipts (id, supplier_id, notes, created_at) VALUES "
      "('r1', 's1', NULL, '2024-01-01T10:00:00Z'), ('r2', NULL, NULL, '2024-01-02T10:00:00Z'),"
      "('r3', NULL, NULL, '2024-01-03T10:00:00Z');"
      "INSERT INTO receipt_lines (id, receipt_id, product_id, quantity, cost_per_unit) VALUES "
      "('l1', 'r1', 'p1', '1', '10'), ('l2', 'r1', 'p2', '2', '10'), ('l3', 'r1', 'p1', '3', '10'),"
      "('l4', 'r3', 'p2', '0.5', '8');");
  // The raw text is needed because nlohmann::json sorts object keys when parsing, which would hide
  // the order of the fields.
  Reply raw = dispatcher_->call("list_receipts", json::object());
  ASSERT_TRUE(raw.ok) << raw.json;
  EXPECT_NE(raw.json.find(R"({"id":"r1","supplier_id":"s1","supplier_name":"ТОО Поставщик","notes":null,)"
                          R"("created_at":"2024-01-01T10:00:00Z","lines_count":3})"),
            std::string::npos)
      << raw.json;
  std::vector<std::pair<std::string, std::int64_t>> counts;
  for (const auto& row : json::parse(raw.json)) counts.emplace_back(row["id"], row["lines_count"]);
  // r1 has three lines over two products, p1 twice, so 3 proves that lines are counted and not
  // distinct products.
  EXPECT_EQ(counts, (std::vector<std::pair<std::string, std::int64_t>>{{"r3", 1}, {"r2", 0}, {"r1", 3}}));
  // The detail's header stays as it was.
  EXPECT_FALSE(call("get_receipt_detail", {{"id", "r1"}}).value["receipt"].contains("lines_count"));
}

}  // namespace
}  // namespace varno::test
