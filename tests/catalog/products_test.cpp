// Products and the catalog lists through the real dispatcher: the answered records, name order, update
// semantics, and the grouped sale-line count checked row by row against a per-product count.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "catalog_fixture.h"
#include "modules/catalog/records.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Sends catalog commands through the dispatcher and compares the JSON answers with what was sent
// or written to the tables. SetUp gives each test one unit and one category, and product() creates
// products on that unit unless a patch names another. Raw SQL supplies what these tests do not
// send as commands, such as costs, fixed timestamps, shifts, sales and returns. The answers are
// then read back through the get commands, so a test covers both the write and the list or record
// query.
class ProductsTest : public CatalogFixture {
 protected:
  void SetUp() override {
    CatalogFixture::SetUp();
    unit_ = make("create_unit", "шт");
    category_ = make("create_category", "Напитки");
  }
  // Lays the patch over the default arguments key by key, so a test names just what matters to it,
  // then returns the new product's id for later SQL and lookups.
  std::string product(const std::string& name, const json& patch = json::object()) {
    json args = product_args(unit_, name);
    // Assignment adds a key or replaces a default; a null in the patch is sent as null and does
    // not remove the key.
    for (auto& [k, v] : patch.items()) args[k] = v;
    return ok("create_product", args)["id"];
  }
  // Keeps the answer's order, so comparing the result with a vector checks the sorting as well as
  // the content.
  static std::vector<std::string> names(const json& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r["name"]);
    return out;
  }
  std::string unit_, category_;
};

TEST_F(ProductsTest, CreateReadAndUpdateAnswerTheStoredRecord) {
  // The name goes in with surrounding spaces and is expected back trimmed, while the price must
  // keep its text "450.00", trailing zeros included.
  auto created = ok("create_product", {{"name", " Сок "},
                                       {"barcode", "4870"},
                                       {"unitId", unit_},
                                       {"categoryId", category_},
                                       {"price", "450.00"},
                                       {"minStock", "3"},
                                       {"ageRestricted", true},
                                       {"isActive", true}});
  const std::string id = created["id"];
  EXPECT_EQ(id.size(), 26u);
  // regex_match has to cover the whole string, so fractional seconds or a numeric offset in place
  // of Z would fail.
  EXPECT_TRUE(
      std::regex_match(created["created_at"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  // An ordered_json keeps the insertion order of its keys, which the text comparison below depends
  // on. The creation time cannot be predicted, so it is taken from the answer.
  nlohmann::ordered_json expected = {{"id", id},
                                     {"name", "Сок"},
                                     {"barcode", "4870"},
                                     {"unit_id", unit_},
                                     {"unit_name", "шт"},
                                     {"category_id", category_},
                                     {"category_name", "Напитки"},
                                     {"avg_cost", "0"},
                                     {"price", "450.00"},
                                     {"min_stock", "3"},
                                     {"age_restricted", true},
                                     {"is_active", true},
                                     {"created_at", created["created_at"]},
                                     {"sales_count", 0}};
  // Parsing into plain json drops the key order, so this compares keys and values alone.
  EXPECT_EQ(created, json::parse(expected.dump()));
  // The answer's text keeps the record's key order.
  EXPECT_EQ(dispatcher_->call("get_product", {{"id", id}}).json, expected.dump());

  // Goods receipts own avg_cost; an update leaves it and created_at alone, and clears what it is not sent.
  sql("UPDATE products SET avg_cost = '12.5', created_at = '2024-01-02T03:04:05Z' WHERE id = '" + id + "'");
  // barcode and categoryId are left out and minStock is empty: the first two must come back as
  // null, the last as "0".
  auto updated = ok("update_product", {{"id", id},
                                       {"name", "Сок яблочный"},
                                       {"unitId", unit_},
                                       {"price", "460"},
                                       {"minStock", ""},
                                       {"ageRestricted", false},
                                       {"isActive", false}});
  EXPECT_EQ(updated["avg_cost"], "12.5");
  EXPECT_EQ(updated["created_at"], "2024-01-02T03:04:05Z");
  EXPECT_EQ(updated["barcode"], nullptr);
  EXPECT_EQ(updated["category_id"], nullptr);
  EXPECT_EQ(updated["category_name"], nullptr);
  EXPECT_EQ(updated["min_stock"], "0");
  EXPECT_EQ(updated["is_active"], false);
  EXPECT_EQ(ok("get_products")[0], updated);  // inactive products are listed
  // Updating with its own barcode is no conflict.
  sql("UPDATE products SET barcode = '4870' WHERE id = '" + id + "'");
  auto args = product_args(unit_, "Сок");
  args["id"] = id;
  args["barcode"] = "4870";
  EXPECT_TRUE(call("update_product", args).ok);

  // One extra character gives an id that no row has; the error must repeat the id exactly as sent.
  auto missing = call("get_product", {{"id", id + "x"}});
  EXPECT_EQ(missing.error_type(), "NotFound");
  EXPECT_EQ(missing.error_message(), "product " + id + "x");
}

// In UTF-8, "1" is 31, "A" 41, "a" 61, "Я" D0 AF and "б" D0 B1, hence capitals before small
// letters and Latin before Cyrillic. Alphabetical collation would put "бочка" ahead of "Яблоко".
TEST_F(ProductsTest, ListsOrderByTheBytesOfTheName) {
  const std::vector<std::string> given = {"бочка", "Яблоко", "apple", "Apple", "1 сорт"};
  const std::vector<std::string> sorted = {"1 сорт", "Apple", "apple", "Яблоко", "бочка"};
  // The rows made by SetUp would otherwise show up in the unit and category lists. From here on
  // unit_ names a deleted row, so products need another unit.
  sql("DELETE FROM units; DELETE FROM categories;");
  for (const auto& n : given) {
    make("create_unit", n);
    make("create_category", n);
    make("create_supplier", n);
    ok("create_payment_method", {{"name", n}, {"isCash", false}});
  }
  // Replaces the deleted default unit with the first one listed; this has to follow the loop that
  // creates the units.
  for (const auto& n : given) product(n, {{"unitId", ok("get_units")[0]["id"]}});
  for (const char* list : {"get_units", "get_categories", "get_suppliers", "get_payment_methods", "get_products"})
    EXPECT_EQ(names(ok(list)), sorted) << list;
}

TEST_F(ProductsTest, SupplierPhoneAndPaymentFlagsAsStored) {
  // Null, empty and a lone no-break space all count as no phone, so trimming must know U+00A0 and
  // not just ASCII blanks. The three suppliers share one name, which is allowed.
  for (const json& phone : {json(nullptr), json(""), json(" \u00a0")}) {
    EXPECT_EQ(ok("create_supplier", {{"name", "Без телефона"}, {"phone", phone}})["phone"], nullptr);
  }
  auto s = ok("create_supplier", {{"name", "С телефоном"}});
  EXPECT_EQ(s["phone"], nullptr);
  // Only the outer spaces go; those between the digit groups stay.
  EXPECT_EQ(ok("update_supplier", {{"id", s["id"]}, {"name", "С телефоном"}, {"phone", " +7 701 000 "}})["phone"],
            "+7 701 000");
  // An update without a phone clears the stored one, it does not keep it.
  EXPECT_EQ(ok("update_supplier", {{"id", s["id"]}, {"name", "С телефоном"}})["phone"], nullptr);
  EXPECT_EQ(call("update_supplier", {{"id", "nope"}, {"name", "x"}}).error_message(), "supplier nope");

  auto pm = ok("create_payment_method", {{"name", "Kaspi QR"}, {"isCash", false}});
  EXPECT_EQ(pm["is_cash"], false);
  // isActive was not sent, so a new payment method starts out active.
  EXPECT_EQ(pm["is_active"], true);
  auto changed =
      ok("update_payment_method", {{"id", pm["id"]}, {"name", " Kaspi QR "}, {"isCash", true}, {"isActive", false}});
  EXPECT_EQ(changed["is_cash"], true);
  EXPECT_EQ(changed["is_active"], false);
  EXPECT_EQ(changed["created_at"], pm["created_at"]);
  EXPECT_EQ(ok("get_payment_methods")[0], changed);
  // An empty id is looked up like any other, which leaves the message ending in a space.
  EXPECT_EQ(call("update_unit", {{"id", ""}, {"name", "x"}}).error_message(), "unit ");
  EXPECT_EQ(call("update_category", {{"id", "nope"}, {"name", "x"}}).error_message(), "category nope");
}

// The per-product count the grouped statement replaces: one scan of sale_lines per product.
constexpr const char* kPerProductCount =
    "SELECT p.id, p.name, p.barcode,\n"
    "p.unit_id, u.name AS unit_name,\n"
    "p.category_id, c.name AS category_name,\n"
    "p.avg_cost, p.price, p.min_stock, p.age_restricted, p.is_active, p.created_at,\n"
    "COALESCE((SELECT COUNT(*) FROM sale_lines WHERE product_id = p.id), 0) AS sales_count\n"
    "FROM products p\n"
    "JOIN units u ON u.id = p.unit_id\n"
    "LEFT JOIN categories c ON c.id = p.category_id\n"
    "ORDER BY p.name";

// Checks the list query against a simpler statement over the same rows. The data covers several
// lines, one line, no lines, a cancelled sale, a returned line, a missing category and two
// products of one name.
TEST_F(ProductsTest, GroupedSalesCountEqualsThePerProductCount) {
  std::string kg = make("create_unit", "кг");
  std::string sold3 = product("Молоко", {{"categoryId", category_}, {"barcode", "1"}});
  std::string sold1 = product("Сыр", {{"unitId", kg}, {"price", "2500.50"}, {"ageRestricted", true}});
  // Shares its name with the previous product, so counting by name instead of id would give both
  // the wrong number.
  std::string twin = product("Сыр", {{"isActive", false}});
  product("Хлеб");  // never sold
  product("apple", {{"minStock", "1.5"}});
  // Parents go in before the rows that point to them. Milk gets lines a and b in sale s1 and c in
  // the cancelled s2, and a is also returned. Their quantities add up to 4 but the count is 3, so
  // summing quantities would be noticed.
  sql("INSERT INTO shifts (id, user_id) VALUES ('sh', '" + owner_ +
      "');"
      "INSERT INTO sales (id, shift_id, total) VALUES ('s1', 'sh', '1');"
      "INSERT INTO sales (id, shift_id, total, status) VALUES ('s2', 'sh', '1', 'cancelled');"
      "INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) VALUES"
      " ('a', 's1', '" +
      sold3 + "', '1', '1', '1'), ('b', 's1', '" + sold3 +
      "', '2', '1', '2'),"
      " ('c', 's2', '" +
      sold3 + "', '1', '1', '1'), ('d', 's1', '" + sold1 +
      "', '1', '1', '1'),"
      " ('e', 's2', '" +
      twin +
      "', '1', '1', '1');"
      "INSERT INTO returns (id, sale_id, shift_id, total) VALUES ('r', 's1', 'sh', '1');"
      "INSERT INTO return_lines (id, return_id, sale_line_id, product_id, quantity, price_per_unit, line_total)"
      " VALUES ('rl', 'r', 'a', '" +
      sold3 + "', '1', '1', '1');");

  json answered = ok("get_products");
  json reference = json::array();
  {
    // The inner block ends the statement first and then the connection, before any further command
    // is sent.
    auto conn = state_->pool->acquire();
    auto st = conn->prepare(kPerProductCount);
    while (st.step()) reference.push_back(json::parse(catalog::Product::from_row(st).to_json().dump()));
  }
  ASSERT_EQ(answered.size(), 5u);
  // The comparison is strict, so the two equal names may stand in either order.
  EXPECT_TRUE(std::is_sorted(answered.begin(), answered.end(),
                             [](const json& a, const json& b) { return a["name"] < b["name"]; }));
  // Equal names come in no defined order: compare row by row in id order.
  auto by_id = [](json list) {
    std::vector<json> rows(list.begin(), list.end());
    // Ids are unique, so both lists end up in one definite order.
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return a["id"] < b["id"]; });
    return rows;
  };
  EXPECT_EQ(by_id(answered), by_id(reference));
  // Keyed by id because names repeat. A product absent from the answer would read as 0 here and
  // fail the checks below.
  std::map<std::string, int> counts;
  for (const auto& r : answered) counts[r["id"]] = r["sales_count"];
  EXPECT_EQ(counts[sold3], 3);  // cancelled and returned lines count
  EXPECT_EQ(counts[sold1], 1);
  EXPECT_EQ(counts[twin], 1);
  EXPECT_EQ(ok("get_product", {{"id", sold3}})["sales_count"], 3);
}

// The list's answer as text, byte for byte: each record's keys in their order, null for an absent barcode or
// category, flags as booleans, the count as a number, the stored texts unchanged.
TEST_F(ProductsTest, TheListIsAnsweredInTheRecordsTextForm) {
  // Fixed ids and timestamps let the whole answer be written out as a literal. The second product
  // has NULL for barcode and category, and the first category's name holds quotes that must be
  // escaped.
  sql("INSERT INTO units (id, name, created_at) VALUES ('u1', 'л', '2024-01-01T00:00:00Z');"
      "INSERT INTO categories (id, name, created_at) VALUES ('c1', 'Молочное \"свежее\"', '2024-01-01T00:00:00Z');"
      "INSERT INTO products (id, name, barcode, unit_id, category_id, avg_cost, is_active, created_at, price, "
      "min_stock, age_restricted) VALUES"
      " ('p1', 'Молоко 2,5%', '4870001', 'u1', 'c1', '310.50', 1, '2024-05-01T10:00:00Z', '450', '2.5', 0),"
      " ('p2', 'Пиво', NULL, 'u1', NULL, '0', 0, '2024-05-02T11:30:00Z', '0.00', '0', 1);"
      "INSERT INTO shifts (id, user_id) VALUES ('sh', '" +
      owner_ +
      "');"
      "INSERT INTO sales (id, shift_id, total) VALUES ('s1', 'sh', '1');"
      "INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) VALUES"
      " ('a', 's1', 'p1', '1', '1', '1'), ('b', 's1', 'p1', '2', '1', '2');");
  Reply reply = dispatcher_->call("get_products");
  ASSERT_TRUE(reply.ok) << reply.json;
  // The adjacent literals join into one text. p1 has a count of 2 from lines a and b, whatever
  // their quantities, and p2, without lines, has 0.
  EXPECT_EQ(reply.json,
            R"([{"id":"p1","name":"Молоко 2,5%","barcode":"4870001","unit_id":"u1","unit_name":"л",)"
            R"("category_id":"c1","category_name":"Молочное \"свежее\"","avg_cost":"310.50","price":"450",)"
            R"("min_stock":"2.5","age_restricted":false,"is_active":true,"created_at":"2024-05-01T10:00:00Z",)"
            R"("sales_count":2},)"
            R"({"id":"p2","name":"Пиво","barcode":null,"unit_id":"u1","unit_name":"л","category_id":null,)"
            R"("category_name":null,"avg_cost":"0","price":"0.00","min_stock":"0","age_restricted":true,)"
            R"("is_active":false,"created_at":"2024-05-02T11:30:00Z","sales_count":0}])");
}

}  // namespace
}  // namespace varno::test
