// Catalog commands through the real dispatcher: the validation texts, duplicate names, the delete rules
// and who may call what.
#include <gtest/gtest.h>

#include <functional>

#include "catalog_fixture.h"
#include "core/log.h"

namespace varno::test {
namespace {

using nlohmann::json;

// Seeds one row of each catalog kind through the commands and keeps their ids under "$" names, so
// that a test's table can point at a row without spelling its id. The base fixture has already
// logged the owner in, which these creates need.
class CatalogTest : public CatalogFixture {
 protected:
  void SetUp() override {
    CatalogFixture::SetUp();
    // The unit comes first because the product below is built from its id.
    ids_["$unit"] = make("create_unit", "шт");
    ids_["$category"] = make("create_category", "Напитки");
    ids_["$supplier"] = make("create_supplier", "ТОО Поставщик");
    // Goes through ok() and not make(), since make() sends a name alone and this command also
    // takes isCash.
    ids_["$pm"] = ok("create_payment_method", {{"name", "Наличные"}, {"isCash", true}})["id"];
    auto p = product_args(ids_["$unit"]);
    // The one barcode that is taken from the start: the duplicate case sends " 4870001 " and must
    // collide with it once trimmed.
    p["barcode"] = "4870001";
    ids_["$product"] = ok("create_product", p)["id"];
  }

  // Command arguments with "$unit" and the like replaced by the ids made in SetUp.
  json resolve(json args) {
    // Works on its own copy, so the caller's table stays as written. Only a top-level string equal
    // to a whole key is replaced: "$unit" becomes the id, while "nope", numbers and nulls pass
    // through as they are.
    for (auto& [k, v] : args.items())
      if (v.is_string() && ids_.count(v.get<std::string>())) v = ids_[v.get<std::string>()];
    return args;
  }
  // The product form of SetUp's unit, with some keys replaced.
  json product_with(const json& patch) {
    // Keys of the patch replace the defaults or are added to them: "id" is not in the default
    // form, so update_product cases supply it here. Placeholders are resolved after the merge, so
    // a patch may hold "$product" too.
    json args = product_args(ids_["$unit"]);
    for (auto& [k, v] : patch.items()) args[k] = v;
    return resolve(args);
  }

  // Keyed by placeholder. Reading a key that is not there with [] inserts an empty string and
  // answers it, so a mistyped placeholder in a test body turns into an empty id and not an error;
  // resolve() asks count() first and is not affected.
  std::map<std::string, std::string> ids_;
};

// One call that must fail, with the exact error type and the whole message it must answer.
struct Refusal {
  const char* label;
  std::string command;
  json args;  // product commands: replacements of the default product form
  std::string type;
  std::string message;
};

// Picks the commands whose table rows list only what differs from the default product form; the
// arguments of other commands are complete and only have their placeholders resolved.
bool is_product_command(const std::string& c) { return c == "create_product" || c == "update_product"; }

// The cases share the rows of SetUp with no clean-up between them, which works because a refused
// call may change nothing; the checks after the loop hold the commands to that.
TEST_F(CatalogTest, RefusesInvalidInputWithItsText) {
  const std::string unit_empty = "Название единицы не может быть пустым";
  const std::string category_empty = "Название категории не может быть пустым";
  const std::string supplier_empty = "Название поставщика не может быть пустым";
  const std::string pm_empty = "Название способа оплаты не может быть пустым";
  const std::string product_empty = "Название товара не может быть пустым";
  const std::string bad_refs = "Указанная единица измерения или категория не найдена";
  // Some cases carry two or more faults to pin which one is answered: a blank name wins over a
  // blank unit, a bad price and a bad stock; the price wins over the stock; an unknown product
  // wins over an unknown unit. The taken barcode differs from the rest in being a Database error,
  // since the table's UNIQUE constraint refuses it and its text is passed on.
  const std::vector<Refusal> cases = {
      {"unit name of spaces and tabs", "create_unit", {{"name", " \t \r\n"}}, "Validation", unit_empty},
      {"unit name of no-break and ideographic spaces",
       "create_unit",
       {{"name", "\u00a0\u3000\u2003"}},
       "Validation",
       unit_empty},
      {"category name blank", "create_category", {{"name", "\u2028\u205f"}}, "Validation", category_empty},
      {"supplier name blank", "create_supplier", {{"name", "  "}, {"phone", "123"}}, "Validation", supplier_empty},
      {"payment method name blank",
       "create_payment_method",
       {{"name", "\u00a0"}, {"isCash", false}},
       "Validation",
       pm_empty},
      {"unit renamed to blank", "update_unit", {{"id", "$unit"}, {"name", "\u0085"}}, "Validation", unit_empty},
      {"category renamed to blank",
       "update_category",
       {{"id", "$category"}, {"name", ""}},
       "Validation",
       category_empty},
      {"supplier renamed to blank",
       "update_supplier",
       {{"id", "$supplier"}, {"name", "\t"}},
       "Validation",
       supplier_empty},
      {"payment method renamed to blank",
       "update_payment_method",
       {{"id", "$pm"}, {"name", "\u1680"}, {"isCash", true}, {"isActive", true}},
       "Validation",
       pm_empty},
      {"blank product name hides every other fault",
       "create_product",
       {{"name", "\u00a0 "}, {"unitId", " "}, {"price", "-1"}, {"minStock", "x"}},
       "Validation",
       product_empty},
      {"product renamed to blank", "update_product", {{"id", "$product"}, {"name", " "}}, "Validation", product_empty},
      {"blank unit id", "create_product", {{"unitId", " \t"}}, "Validation", "unit_id обязателен"},
      {"empty price", "create_product", {{"price", ""}}, "Validation", "errors.price"},
      {"price of no-break spaces", "create_product", {{"price", "\u00a0\u00a0"}}, "Validation", "errors.price"},
      {"decimal comma", "create_product", {{"price", "12,50"}}, "Validation", "errors.price"},
      {"exponent", "create_product", {{"price", "1e3"}}, "Validation", "errors.price"},
      {"inner space", "create_product", {{"price", "1 000"}}, "Validation", "errors.price"},
      {"negative price", "create_product", {{"price", "-1"}}, "Validation", "errors.price"},
      {"integer part beyond range",
       "create_product",
       {{"price", "79228162514264337593543950336"}},
       "Validation",
       "errors.price"},
      {"price decides when both are bad",
       "create_product",
       {{"price", "-1"}, {"minStock", "-2"}},
       "Validation",
       "errors.price"},
      {"negative minimum stock", "create_product", {{"minStock", "-2"}}, "Validation", "errors.quantity"},
      {"minimum stock not a number", "create_product", {{"minStock", "много"}}, "Validation", "errors.quantity"},
      {"update checks the price too",
       "update_product",
       {{"id", "$product"}, {"price", "abc"}},
       "Validation",
       "errors.price"},
      {"unknown unit", "create_product", {{"unitId", "nope"}}, "Validation", bad_refs},
      {"unknown category", "create_product", {{"categoryId", "nope"}}, "Validation", bad_refs},
      {"update to an unknown unit", "update_product", {{"id", "$product"}, {"unitId", "nope"}}, "Validation", bad_refs},
      {"barcode of another product",
       "create_product",
       {{"barcode", " 4870001 "}},
       "Database",
       "error returned from database: (code: 2067) UNIQUE constraint failed: products.barcode"},
      {"update of an unknown product, even with an unknown unit",
       "update_product",
       {{"id", "nope"}, {"unitId", "nope"}},
       "NotFound",
       "product nope"},
  };
  // Taken after SetUp, so the product made there is counted and the comparison below sees only
  // what the cases add.
  const std::int64_t products = count("products");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    json args = is_product_command(c.command) ? product_with(c.args) : resolve(c.args);
    auto a = call(c.command, args);
    // Ends the test at the first call that was accepted: there would be no error to compare, and
    // the row it made or changed would be in the way of later cases.
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.error_type(), c.type);
    EXPECT_EQ(a.error_message(), c.message);
  }
  // The refused creates left no product behind. A count cannot show a refused update that wrote
  // part of its change, so the unit's name and the product's price are read back as well.
  EXPECT_EQ(count("products"), products);
  EXPECT_EQ(scalar("SELECT name FROM units WHERE id = '" + ids_["$unit"] + "'"), "шт");
  EXPECT_EQ(scalar("SELECT price FROM products WHERE id = '" + ids_["$product"] + "'"), "150");
}

// Every name check asks for one character that shows: white space, controls and the invisible format
// characters alone are refused with the check's own sentence, in a create and an update alike, while a
// visible character among them is enough.
TEST_F(CatalogTest, NamesNeedAVisibleCharacter) {
  // A row for update_user to rename; its name is read again after the refusals.
  const std::string user =
      ok("create_user", {{"callerId", owner_}, {"name", "Кассир"}, {"role", "cashier"}, {"pin", "1234"}})["id"];
  // A command with a builder that puts the tried name into otherwise acceptable arguments, so the
  // name is the only thing that can be refused. The sentence is the command's own.
  struct Command {
    const char* name;
    std::function<json(const std::string&)> args;
    std::string refusal;
  };
  // The builders that capture by reference use the fixture's ids and the local user id, so they
  // must not outlive this test body. The two updates point at existing rows, otherwise a missing
  // row could be answered in place of the name's refusal.
  const std::vector<Command> commands = {
      {"create_unit",
       [](auto n) {
         return json{{"name", n}};
       },
       "Название единицы не может быть пустым"},
      {"create_category",
       [](auto n) {
         return json{{"name", n}};
       },
       "Название категории не может быть пустым"},
      {"create_supplier",
       [](auto n) {
         return json{{"name", n}, {"phone", nullptr}};
       },
       "Название поставщика не может быть пустым"},
      {"create_payment_method",
       [](auto n) {
         return json{{"name", n}, {"isCash", false}};
       },
       "Название способа оплаты не может быть пустым"},
      {"create_product",
       [&](auto n) {
         return product_with({{"name", n}});
       },
       "Название товара не может быть пустым"},
      {"update_unit",
       [&](auto n) {
         return json{{"id", ids_["$unit"]}, {"name", n}};
       },
       "Название единицы не может быть пустым"},
      {"create_user",
       [&](auto n) {
         return json{{"callerId", owner_}, {"name", n}, {"role", "cashier"}, {"pin", "1"}};
       },
       "Имя пользователя не может быть пустым"},
      {"update_user",
       [&](auto n) {
         return json{{"callerId", owner_}, {"id", user}, {"name", n}, {"role", "cashier"}};
       },
       "Имя пользователя не может быть пустым"},
  };
  struct Name {
    const char* label;
    std::string text;
  };
  // Several entries join characters of one group in a single name. Each of them has to count as
  // invisible for the name to be refused: if one of the six format characters passed as visible,
  // the call would succeed and the case fail.
  const Name invisible[] = {
      {"empty", ""},
      {"spaces", "   "},
      {"tab", "\t"},
      {"no-break space", "\u00a0"},
      {"line and paragraph separators", "\u2028\u2029"},
      {"zero-width space", "\u200b"},
      {"format characters", "\u00ad\u200c\u200d\u2060\ufeff\u180e"},
      {"bidirectional controls", "\u200e\u202a\u2066\u061c"},
      {"controls", "\x01\x7f\u0085\u009f"},
      {"tag characters", "\U000e0001\U000e0041"},
      {"zero-width space among blanks", " \u200b\u3000"},
  };
  // Texts that must be accepted, down to a point or a combining accent with no letter before it.
  const Name visible[] = {
      {"a letter beside a zero-width space", "\u200bЁ"},
      {"a point", "."},
      {"an ideograph", "\u5e97"},
      {"a combining accent", "\u0301"},
  };
  // One sum over the six tables that the commands write to, taken after the cashier is created so
  // that row is included. count() is given a whole query here, and a bare table name elsewhere.
  const std::int64_t rows = count(
      "SELECT (SELECT COUNT(*) FROM units) + (SELECT COUNT(*) FROM categories) + "
      "(SELECT COUNT(*) FROM suppliers) + (SELECT COUNT(*) FROM payment_methods) + "
      "(SELECT COUNT(*) FROM products) + (SELECT COUNT(*) FROM users)");
  // The refusals run before the accepted names, because those add rows and rename the unit and the
  // user, which would spoil the two checks between the loops. Eight commands with eleven names
  // make 88 calls.
  for (const auto& c : commands) {
    for (const auto& n : invisible) {
      SCOPED_TRACE(std::string(c.name) + ": " + n.label);
      auto a = call(c.name, c.args(n.text));
      EXPECT_EQ(a.error_type(), "Validation");
      EXPECT_EQ(a.error_message(), c.refusal);
    }
  }
  // The same sum as before the loop: none of the refused creates added a row.
  EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM units) + (SELECT COUNT(*) FROM categories) + "
                  "(SELECT COUNT(*) FROM suppliers) + (SELECT COUNT(*) FROM payment_methods) + "
                  "(SELECT COUNT(*) FROM products) + (SELECT COUNT(*) FROM users)"),
            rows);
  // A rename does not change the sum, so the user's name is compared on its own.
  EXPECT_EQ(scalar("SELECT name FROM users WHERE id = '" + user + "'"), "Кассир");
  // The command's name at the end of the text keeps create_unit and update_unit apart, which both
  // write units.name: the point is sent as ". create_unit" by one and as ". update_unit" by the
  // other.
  for (const auto& c : commands) {
    for (const auto& n : visible) {
      SCOPED_TRACE(std::string(c.name) + ": " + n.label);
      auto a = call(c.name, c.args(n.text + " " + c.name));  // names differ: each is unique in its table
      EXPECT_TRUE(a.ok) << a.value;
    }
  }
}

// A patch to the default product form and what must be stored for it. The defaults below are the
// stored values of the unpatched form, so a case states only what changes; since the fields are
// filled by position, a case about the stock has to spell out name, barcode and price first.
struct Accepted {
  const char* label;
  json patch;
  std::string name = "Хлеб";
  // Held as JSON so that a null barcode and an empty text stay different: "   " has to come back
  // as null.
  json barcode = nullptr;
  std::string price = "150";
  std::string min_stock = "0";
};

// What is accepted is stored in one form: texts are trimmed at the ends, blank optional values
// become null or "0", and decimals lose their sign of zero, plus, underscores and leading zeros
// but keep their decimal places.
TEST_F(CatalogTest, StoresTrimmedTextsAndCanonicalDecimals) {
  // Expected prices are texts, so the places count: " 12.50" with a no-break space after it is
  // stored as "12.50" and not "12.5", "007.50" as "7.50", and "-0.00" as "0.00". A blank minimum
  // stock means "0", whereas a blank price is refused in the test above.
  const std::vector<Accepted> cases = {
      {"price framed by spaces", {{"price", " 150 "}}},
      {"trailing zero kept", {{"price", " 12.50\u00a0"}}, "Хлеб", nullptr, "12.50"},
      {"three places kept", {{"price", "10.500"}}, "Хлеб", nullptr, "10.500"},
      {"plus sign", {{"price", "+5"}}, "Хлеб", nullptr, "5"},
      {"leading zeros", {{"price", "007.50"}}, "Хлеб", nullptr, "7.50"},
      {"point first", {{"price", ".5"}}, "Хлеб", nullptr, "0.5"},
      {"point last", {{"price", "5."}}, "Хлеб", nullptr, "5"},
      {"underscore", {{"price", "1_000"}}, "Хлеб", nullptr, "1000"},
      {"minus zero", {{"price", "-0.00"}, {"minStock", "-0"}}, "Хлеб", nullptr, "0.00", "0"},
      {"zero price", {{"price", "0"}}, "Хлеб", nullptr, "0"},
      {"empty minimum stock", {{"minStock", ""}}},
      {"blank minimum stock", {{"minStock", " \u3000"}}},
      {"minimum stock trimmed", {{"minStock", " 2.50 "}}, "Хлеб", nullptr, "150", "2.50"},
      {"blank barcode", {{"barcode", "   "}}},
      {"barcode trimmed", {{"barcode", " 4870 "}}, "Хлеб", "4870"},
      {"name trimmed, inner spaces kept", {{"name", "\t Хлеб  белый\u00a0"}}, "Хлеб  белый"},
      {"empty category", {{"categoryId", "  "}}},
      {"absent barcode and category", {{"barcode", nullptr}, {"categoryId", nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto a = call("create_product", product_with(c.patch));
    // The lines below read fields of the answer, which an error would not have.
    ASSERT_TRUE(a.ok) << a.value.dump();
    EXPECT_EQ(a.value["name"], c.name);
    EXPECT_EQ(a.value["barcode"], c.barcode);
    EXPECT_EQ(a.value["price"], c.price);
    EXPECT_EQ(a.value["min_stock"], c.min_stock);
    // No case names a real category, so null is right for each of them; the case that sends two
    // spaces shows that blank text is taken as no category and not as an unknown one.
    EXPECT_EQ(a.value["category_id"], nullptr);
    // Reads the column itself, so an answer formatted differently from what was stored would be
    // caught.
    EXPECT_EQ(scalar("SELECT price FROM products WHERE id = '" + a.value["id"].get<std::string>() + "'"), c.price);
    // Each case removes its product, so none meets the barcode or the row of an earlier one.
    sql("DELETE FROM products WHERE id = '" + a.value["id"].get<std::string>() + "'");
  }
}

// A taken name is refused by the UNIQUE constraint of the table, and the answer carries the
// database's own text. The comparison is made on trimmed names and is exact about case.
TEST_F(CatalogTest, DuplicateNamesAnswerTheDatabaseText) {
  struct Dup {
    std::string command;
    json args;
    std::string column;
  };
  // Second rows in the three tables, holding the names that the update cases below try to take
  // over.
  ok("create_unit", {{"name", "кг"}});
  ok("create_category", {{"name", "Снеки"}});
  ok("create_payment_method", {{"name", "Kaspi QR"}, {"isCash", false}});
  // The creates collide with the rows of SetUp, two of them only after trimming: " шт " becomes
  // "шт", and the no-break space after "Наличные" is dropped. The column completes the expected
  // message.
  const std::vector<Dup> cases = {
      {"create_unit", {{"name", " шт "}}, "units.name"},
      {"create_category", {{"name", "Напитки"}}, "categories.name"},
      {"create_payment_method", {{"name", "Наличные\u00a0"}, {"isCash", false}}, "payment_methods.name"},
      {"update_unit", {{"id", "$unit"}, {"name", "кг"}}, "units.name"},
      {"update_category", {{"id", "$category"}, {"name", "Снеки"}}, "categories.name"},
      {"update_payment_method",
       {{"id", "$pm"}, {"name", "Kaspi QR"}, {"isCash", true}, {"isActive", true}},
       "payment_methods.name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto a = call(c.command, resolve(c.args));
    EXPECT_EQ(a.error_type(), "Database");
    EXPECT_EQ(a.error_message(), "error returned from database: (code: 2067) UNIQUE constraint failed: " + c.column);
  }
  EXPECT_EQ(ok("update_unit", resolve({{"id", "$unit"}, {"name", "шт"}}))["name"], "шт");  // its own name
  EXPECT_EQ(ok("create_unit", {{"name", "Шт"}})["name"], "Шт");                            // case differs
  // Supplier names need not be unique: a second supplier of the same name gets an id of its own
  // and can be saved again under that name.
  auto s1 = make("create_supplier", "ТОО Поставщик");
  EXPECT_NE(s1, ids_["$supplier"]);
  EXPECT_EQ(ok("update_supplier", resolve({{"id", s1}, {"name", "ТОО Поставщик"}}))["name"], "ТОО Поставщик");
  // "шт", "кг" and "Шт": the refused create added nothing.
  EXPECT_EQ(count("units"), 3);
}

// A row that others refer to cannot be deleted, and the answer is a sentence for the user in place
// of the database's text. Each row tried is held by a reference of a different kind.
TEST_F(CatalogTest, DeleteRefusesReferencedRowsWithTheirSentence) {
  // References into the map stay valid when other keys are added to it.
  const std::string& unit = ids_["$unit"];
  const std::string& product = ids_["$product"];
  // Held only by a product that is switched off, to show that an inactive product still blocks its
  // category.
  std::string used_by_inactive = make("create_category", "Хозтовары");
  auto inactive = product_with({{"name", "Старый"}, {"categoryId", used_by_inactive}, {"isActive", false}});
  std::string inactive_id = ok("create_product", inactive)["id"];
  // Used only by a refund, whereas the method of SetUp is used only by a sale's payment, so both
  // tables are shown to block.
  std::string refunds = ok("create_payment_method", {{"name", "Карта"}, {"isCash", false}})["id"];
  // Referred to by a parked cart alone, the one kind of reference here that does not block a
  // delete.
  std::string parked_only = ok("create_product", product_with({{"name", "Отложенный"}}))["id"];
  // Rows are inserted directly, parents before the rows that point at them: the shift, then its
  // sale, then the sale's line, payment and return, then the return's payment. The sale is
  // cancelled, so its line and payment show that a cancelled sale still blocks the product and the
  // payment method it used.
  sql("INSERT INTO receipts (id, supplier_id) VALUES ('r1', '" + ids_["$supplier"] +
      "');"
      "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type) VALUES ('m1', '" +
      product +
      "', '5', '100', 'receipt');"
      "INSERT INTO shifts (id, user_id) VALUES ('sh1', '" +
      owner_ +
      "');"
      "INSERT INTO sales (id, shift_id, total, status) VALUES ('s1', 'sh1', '150', 'cancelled');"
      "INSERT INTO sale_lines (id, sale_id, product_id, quantity, price_per_unit, line_total) VALUES ('l1', 's1', '" +
      inactive_id +
      "', '1', '150', '150');"
      "INSERT INTO sale_payments (id, sale_id, payment_method_id, amount) VALUES ('sp1', 's1', '" +
      ids_["$pm"] +
      "', '150');"
      "INSERT INTO returns (id, sale_id, shift_id, total) VALUES ('rt1', 's1', 'sh1', '150');"
      "INSERT INTO return_payments (id, return_id, payment_method_id, amount) VALUES ('rp1', 'rt1', '" +
      refunds +
      "', '150');"
      "INSERT INTO parked_sales (id) VALUES ('ps1');"
      "INSERT INTO parked_sale_lines (id, parked_sale_id, product_id, name, quantity, price_per_unit, line_total) "
      "VALUES ('pl1', 'ps1', '" +
      parked_only + "', 'Отложенный', '1', '150', '150');");

  struct Refused {
    std::string command, id, table, sentence;
  };
  // What holds each row, in order: the products, the inactive product, receipt r1, payment sp1,
  // refund rp1, movement m1 and sale line l1.
  const std::vector<Refused> refused = {
      {"delete_unit", unit, "units", "Невозможно удалить единицу: есть связанные товары"},
      {"delete_category", used_by_inactive, "categories", "Невозможно удалить категорию: есть связанные товары"},
      {"delete_supplier", ids_["$supplier"], "suppliers", "Невозможно удалить поставщика: есть связанные записи"},
      {"delete_payment_method", ids_["$pm"], "payment_methods",
       "Невозможно удалить способ оплаты: есть связанные записи"},
      {"delete_payment_method", refunds, "payment_methods", "Невозможно удалить способ оплаты: есть связанные записи"},
      {"delete_product", product, "products", "Невозможно удалить товар: есть связанные записи"},
      {"delete_product", inactive_id, "products", "Невозможно удалить товар: есть связанные записи"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.command + " " + r.id);
    // Made anew for each case, since the two payment method cases expect the same sentence, as do
    // the two product cases, and an entry from the earlier one must not satisfy the later.
    log::Capture cap;
    auto a = call(r.command, {{"id", r.id}});
    EXPECT_EQ(a.error_type(), "Validation");
    EXPECT_EQ(a.error_message(), r.sentence);
    EXPECT_TRUE(cap.has("service — FK violation: " + r.sentence));
    // The refused delete left its row in place.
    EXPECT_EQ(count("SELECT COUNT(*) FROM " + r.table + " WHERE id = '" + r.id + "'"), 1);
  }

  // A product that only parked carts hold goes; its parked line stays.
  EXPECT_EQ(ok("delete_product", {{"id", parked_only}}), nullptr);
  EXPECT_EQ(count("parked_sale_lines"), 1);
  // A free row goes once; the second time, and for an id that never was, nothing matches.
  std::string free_unit = make("create_unit", "л");
  // A delete that worked answers null.
  EXPECT_EQ(ok("delete_unit", {{"id", free_unit}}), nullptr);
  EXPECT_EQ(call("delete_unit", {{"id", free_unit}}).error_message(), "unit " + free_unit);
  // Free to go, because the product of SetUp was made without a category.
  EXPECT_EQ(ok("delete_category", {{"id", ids_["$category"]}}), nullptr);
  // The id is repeated in the message as it came, so an empty one leaves "category " with the
  // space at its end.
  EXPECT_EQ(call("delete_category", {{"id", ""}}).error_message(), "category ");
  // An id is not trimmed: with a space before it, it matches no row and is echoed with that space,
  // hence two in the message. Were it trimmed, the receipt would make this the refusal for related
  // records.
  EXPECT_EQ(call("delete_supplier", {{"id", " " + ids_["$supplier"]}}).error_message(),
            "supplier  " + ids_["$supplier"]);
  EXPECT_EQ(call("delete_payment_method", {{"id", "nope"}}).error_type(), "NotFound");
  EXPECT_EQ(call("delete_product", {{"id", "nope"}}).error_message(), "product nope");
}

// Three callers in turn: the owner who made the rows, a cashier who may read but not write, and
// nobody logged in, who may do neither.
TEST_F(CatalogTest, CashiersReadAndOnlyTheOwnerWrites) {
  // The arguments are ones an owner could send, so the caller's role is the only reason to refuse.
  // The product entries are resolved already when the table is built; resolving them again in the
  // loop changes nothing, as a real id is not a placeholder.
  const std::vector<std::pair<std::string, json>> writes = {
      {"create_unit", {{"name", "кг"}}},
      {"update_unit", {{"id", "$unit"}, {"name", "кг"}}},
      {"delete_unit", {{"id", "$unit"}}},
      {"create_category", {{"name", "Снеки"}}},
      {"update_category", {{"id", "$category"}, {"name", "Снеки"}}},
      {"delete_category", {{"id", "$category"}}},
      {"create_supplier", {{"name", "Другой"}}},
      {"update_supplier", {{"id", "$supplier"}, {"name", "Другой"}}},
      {"delete_supplier", {{"id", "$supplier"}}},
      {"create_payment_method", {{"name", "Карта"}, {"isCash", false}}},
      {"update_payment_method", {{"id", "$pm"}, {"name", "Карта"}, {"isCash", false}, {"isActive", false}}},
      {"delete_payment_method", {{"id", "$pm"}}},
      {"create_product", product_with({{"name", "Новый"}})},
      {"update_product", product_with({{"id", "$product"}, {"name", "Новый"}})},
      {"delete_product", {{"id", "$product"}}},
  };
  const std::vector<std::string> reads = {"get_units", "get_categories", "get_suppliers", "get_payment_methods",
                                          "get_products"};
  // All catalog names in one text, to compare before and after. A payment method's name is
  // followed by its is_active, so switching it off would show even if the name stayed.
  auto snapshot = [&] {
    return scalar(
        "SELECT group_concat(name, '|') FROM (SELECT name FROM units UNION ALL SELECT name FROM categories "
        "UNION ALL SELECT name FROM suppliers UNION ALL SELECT name || is_active FROM payment_methods "
        "UNION ALL SELECT name FROM products)");
  };
  const std::string before = snapshot();

  login_as(add_user("Кассир", "cashier"));
  for (const auto& [command, args] : writes) {
    SCOPED_TRACE(command);
    // Listens to this call alone; the check below shows that the refusal comes before the handler
    // logs anything.
    log::Capture cap;
    auto a = call(command, resolve(args));
    EXPECT_EQ(a.error_type(), "Unauthorized");
    EXPECT_EQ(a.error_message(), "errors.access_denied");
    EXPECT_FALSE(cap.has("handler::", true));
  }
  // Compared once after all the writes: a create, rename or delete that got through in spite of
  // its error would show here.
  EXPECT_EQ(snapshot(), before);
  for (const auto& r : reads) EXPECT_TRUE(call(r).ok) << r;
  EXPECT_TRUE(call("get_product", {{"id", ids_["$product"]}}).ok);

  // From here on nobody is logged in.
  login_as(std::nullopt);
  for (const auto& r : reads) EXPECT_EQ(call(r).error_message(), "errors.access_denied") << r;
  EXPECT_EQ(call("get_product", {{"id", ids_["$product"]}}).error_type(), "Unauthorized");
  // Arguments are read before anyone is asked who is calling.
  EXPECT_EQ(call("create_unit").error_text(),
            "invalid args `name` for command `create_unit`: command create_unit missing required key name");
  // Argument errors are plain text, read with error_text(), and not the typed errors that carry a
  // message.
  EXPECT_EQ(call("delete_unit", {{"id", 7}}).error_text(),
            "invalid args `id` for command `delete_unit`: invalid type: integer `7`, expected a string");
  // A price has to arrive as text. The number 5 is refused for its JSON type, before the decimal
  // check that answers "errors.price" could see it.
  EXPECT_EQ(call("create_product", {{"name", "x"}, {"unitId", "u"}, {"price", 5}}).error_text(),
            "invalid args `price` for command `create_product`: invalid type: integer `5`, expected a string");
}

TEST_F(CatalogTest, LogsShowInputAsReceivedAndStoredAsTrimmed) {
  // Starts after SetUp, which also created a supplier; were those entries caught, the searches
  // below would find two and not one.
  log::Capture cap;
  ok("create_supplier", {{"name", "  Алма  "}, {"phone", nullptr}});
  // Uses call() because this one must be refused; ok() would report a failure.
  call("create_product", product_with({{"price", "-1"}}));
  auto handler = cap.find("handler::create_supplier");
  auto service = cap.find("service::create_supplier");
  // The sizes are asserted because the lines below take the first entry.
  ASSERT_EQ(handler.size(), 1u);
  ASSERT_EQ(service.size(), 1u);
  // The handler logs the name before trimming, the service after it: "  Алма  " becomes "Алма".
  EXPECT_EQ(*handler[0].field("name"), "  Алма  ");
  EXPECT_EQ(handler[0].target, "varno_lib::modules::catalog::handler");
  EXPECT_EQ(*service[0].field("name"), "Алма");
  EXPECT_TRUE(cap.has("service::create_supplier — created"));
  auto negative = cap.find("[FIX:catalog-validation] negative value rejected");
  ASSERT_EQ(negative.size(), 1u);
  // The field holds the message key of the refusal, "errors.price", and not the argument's name.
  EXPECT_EQ(*negative[0].field("field"), "errors.price");
  EXPECT_EQ(negative[0].target, "varno_lib::modules::catalog::service");
}

}  // namespace
}  // namespace varno::test
