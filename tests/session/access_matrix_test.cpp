// Who may call what, through the real dispatcher: one row per command and caller, answering either the
// command's data or Unauthorized "errors.access_denied" with exactly one WARN "[FIX:session] access denied".
// To cover a new command, add one line per caller to kRows (and any ids it needs to the fixture below).
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "core/log.h"
#include "session/people.h"

namespace varno::test {
namespace {

// The callers. Cashier has both screen switches off; CashierInventory and CashierReports have one each on.
// OwnerWrongCaller is the logged-in owner sending another owner's id as "callerId".
enum class Who { Nobody, Cashier, CashierInventory, CashierReports, Owner, OwnerWrongCaller };
// Data means only that the command succeeded; the value it answers is not compared. Denied means
// the access refusal itself, so an argument, not-found or database error fails a row of either
// kind.
enum class Access { Data, Denied };

// One call to make and the answer expected. The rows run in table order inside a single test and
// so on one database: what a successful row writes is still there for the rows after it.
struct Row {
  // The name goes to the dispatcher as it stands, so a misspelt one cannot pass as a refusal: the
  // row would also need the Unauthorized type, the message and the WARN.
  const char* command;
  // JSON arguments; "$name" is replaced by the fixture's id of that name ("$caller" by the caller's own id,
  // "$victim" by a fresh cashier made for this row).
  const char* args;
  // Decides three things at once: the session, the two screen switches, and the id that "$caller"
  // is replaced by.
  Who who;
  Access expect;
};

using W = Who;
constexpr Access kData = Access::Data, kDenied = Access::Denied;

// Rows that name a document pair the caller with an own and a foreign one. Shifts are strict: even
// the owner is refused on "$shift", which is the cashier's. Sales are wider: the plain cashier
// reads "$sale" but not "$owner_sale", while the reports switch or the owner role opens both.
// create_return needs both rights, so the owner fails on the cashier's shift and the cashier fails
// on the owner's sale. Several refused rows carry ids or contents that name nothing real, such as
// delete_product with "none", and must still answer the access refusal.
const Row kRows[] = {
    // No session check: the login screen calls these before anyone is logged in.
    {"get_login_info", "{}", W::Nobody, kData},
    {"get_users", "{}", W::Nobody, kData},
    {"get_pin_lockout_remaining", R"({"userId":"$cashier"})", W::Nobody, kData},
    {"logout", "{}", W::Nobody, kData},
    {"get_users", "{}", W::Cashier, kData},
    // require_session_user
    {"get_cashier_permissions", "{}", W::Nobody, kDenied},
    {"get_cashier_permissions", "{}", W::Cashier, kData},
    {"get_cashier_permissions", "{}", W::CashierInventory, kData},
    {"get_cashier_permissions", "{}", W::CashierReports, kData},
    {"get_cashier_permissions", "{}", W::Owner, kData},
    // require_owner_caller
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::Nobody, kDenied},
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::Cashier, kDenied},
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::CashierInventory,
     kDenied},
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::CashierReports, kDenied},
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::Owner, kData},
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::OwnerWrongCaller,
     kDenied},
    {"create_user", R"({"callerId":"$caller","name":"N","role":"cashier","pin":"12"})", W::Nobody, kDenied},
    {"create_user", R"({"callerId":"$caller","name":"N","role":"cashier","pin":"12"})", W::Cashier, kDenied},
    {"create_user", R"({"callerId":"$caller","name":"N","role":"cashier","pin":"12"})", W::CashierReports, kDenied},
    {"create_user", R"({"callerId":"$caller","name":"N","role":"cashier","pin":"12"})", W::Owner, kData},
    {"create_user", R"({"callerId":"$caller","name":"N","role":"cashier","pin":"12"})", W::OwnerWrongCaller, kDenied},
    {"update_user", R"({"callerId":"$caller","id":"$victim","name":"N","role":"cashier"})", W::Nobody, kDenied},
    {"update_user", R"({"callerId":"$caller","id":"$victim","name":"N","role":"cashier"})", W::Cashier, kDenied},
    {"update_user", R"({"callerId":"$caller","id":"$victim","name":"N","role":"cashier"})", W::Owner, kData},
    {"update_user", R"({"callerId":"$caller","id":"$victim","name":"N","role":"cashier"})", W::OwnerWrongCaller,
     kDenied},
    {"delete_user", R"({"callerId":"$caller","id":"$victim"})", W::Nobody, kDenied},
    {"delete_user", R"({"callerId":"$caller","id":"$victim"})", W::CashierInventory, kDenied},
    {"delete_user", R"({"callerId":"$caller","id":"$victim"})", W::Owner, kData},
    {"delete_user", R"({"callerId":"$caller","id":"$victim"})", W::OwnerWrongCaller, kDenied},
    {"change_pin", R"({"callerId":"$caller","id":"$victim","newPin":"1"})", W::Nobody, kDenied},
    {"change_pin", R"({"callerId":"$caller","id":"$victim","newPin":"1"})", W::Cashier, kDenied},
    {"change_pin", R"({"callerId":"$caller","id":"$victim","newPin":"1"})", W::Owner, kData},
    {"change_pin", R"({"callerId":"$caller","id":"$victim","newPin":"1"})", W::OwnerWrongCaller, kDenied},
    {"receive_goods", R"({"lines":[["$product","1","5"]]})", W::Nobody, kDenied},
    {"receive_goods", R"({"lines":[["$product","1","5"]]})", W::Cashier, kDenied},
    {"receive_goods", R"({"lines":[["$product","1","5"]]})", W::CashierReports, kDenied},
    {"receive_goods", R"({"lines":[["$product","1","5"]]})", W::CashierInventory, kData},
    {"receive_goods", R"({"lines":[["$product","1","5"]]})", W::Owner, kData},
    {"write_off", R"({"lines":[["$product","1"]]})", W::Nobody, kDenied},
    {"write_off", R"({"lines":[["$product","1"]]})", W::Cashier, kDenied},
    {"write_off", R"({"lines":[["$product","1"]]})", W::CashierInventory, kDenied},
    {"write_off", R"({"lines":[["$product","1"]]})", W::Owner, kData},
    {"get_stock_levels", "{}", W::Nobody, kDenied},
    {"get_stock_levels", "{}", W::Cashier, kData},
    {"get_stock_levels", "{}", W::Owner, kData},
    {"list_receipts", "{}", W::Nobody, kDenied},
    {"list_receipts", "{}", W::Cashier, kDenied},
    {"list_receipts", "{}", W::CashierInventory, kData},
    {"list_receipts", "{}", W::Owner, kData},
    {"get_receipt_detail", R"({"id":"$receipt"})", W::Nobody, kDenied},
    {"get_receipt_detail", R"({"id":"$receipt"})", W::Cashier, kDenied},
    {"get_receipt_detail", R"({"id":"$receipt"})", W::CashierInventory, kData},
    {"list_writeoffs", "{}", W::Cashier, kDenied},
    {"list_writeoffs", "{}", W::CashierInventory, kData},
    {"get_writeoff_detail", R"({"id":"$writeoff"})", W::Cashier, kDenied},
    {"get_writeoff_detail", R"({"id":"$writeoff"})", W::CashierInventory, kData},
    {"get_writeoff_detail", R"({"id":"$writeoff"})", W::Owner, kData},
    {"open_shift", R"({"userId":"$cashier2"})", W::Cashier, kDenied},
    {"open_shift", R"({"userId":"$cashier"})", W::Owner, kDenied},
    {"open_shift", R"({"userId":"$cashier"})", W::Nobody, kDenied},
    {"get_current_shift", R"({"userId":"$caller"})", W::Cashier, kData},
    {"get_current_shift", R"({"userId":"$caller"})", W::Owner, kData},
    {"get_current_shift", R"({"userId":"$cashier"})", W::Owner, kDenied},
    {"get_current_shift", R"({"userId":"$cashier"})", W::Nobody, kDenied},
    {"close_shift", R"({"shiftId":"$shift"})", W::Owner, kDenied},
    {"close_shift", R"({"shiftId":"$owner_shift"})", W::CashierReports, kDenied},
    {"close_shift", R"({"shiftId":"$shift"})", W::Nobody, kDenied},
    {"create_sale", R"({"shiftId":"$shift","lines":[],"payments":[],"allowNegativeStock":false})", W::Owner, kDenied},
    {"create_sale", R"({"shiftId":"$owner_shift","lines":[],"payments":[],"allowNegativeStock":false})", W::Cashier,
     kDenied},
    {"create_sale", R"({"shiftId":"$shift","lines":[],"payments":[],"allowNegativeStock":false})", W::Nobody, kDenied},
    {"list_shift_sales", R"({"shiftId":"$shift"})", W::Cashier, kData},
    {"list_shift_sales", R"({"shiftId":"$shift"})", W::Owner, kDenied},
    {"list_shift_sales", R"({"shiftId":"$owner_shift"})", W::CashierReports, kDenied},
    {"list_shift_sales", R"({"shiftId":"$shift"})", W::Nobody, kDenied},
    {"get_sale_detail", R"({"saleId":"$sale"})", W::Cashier, kData},
    {"get_sale_detail", R"({"saleId":"$owner_sale"})", W::Cashier, kDenied},
    {"get_sale_detail", R"({"saleId":"$owner_sale"})", W::CashierReports, kData},
    {"get_sale_detail", R"({"saleId":"$sale"})", W::Owner, kData},
    {"get_sale_detail", R"({"saleId":"$sale"})", W::Nobody, kDenied},
    {"cancel_sale", R"({"saleId":"$sale"})", W::Nobody, kDenied},
    {"cancel_sale", R"({"saleId":"$sale"})", W::Cashier, kDenied},
    {"cancel_sale", R"({"saleId":"$sale"})", W::CashierReports, kDenied},
    {"cancel_sale", R"({"saleId":"$owner_sale"})", W::Owner, kData},
    {"get_revenue_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Nobody, kDenied},
    {"get_revenue_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Cashier, kDenied},
    {"get_revenue_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierInventory, kDenied},
    {"get_revenue_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierReports, kData},
    {"get_revenue_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Owner, kData},
    {"get_revenue_chart", R"({"from":"2024-01-01","to":"2024-01-31","groupBy":"day"})", W::Nobody, kDenied},
    {"get_revenue_chart", R"({"from":"2024-01-01","to":"2024-01-31","groupBy":"day"})", W::Cashier, kDenied},
    {"get_revenue_chart", R"({"from":"2024-01-01","to":"2024-01-31","groupBy":"day"})", W::CashierInventory, kDenied},
    {"get_revenue_chart", R"({"from":"2024-01-01","to":"2024-01-31","groupBy":"day"})", W::CashierReports, kData},
    {"get_revenue_chart", R"({"from":"2024-01-01","to":"2024-01-31","groupBy":"day"})", W::Owner, kData},
    {"get_products_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Nobody, kDenied},
    {"get_products_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Cashier, kDenied},
    {"get_products_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierInventory, kDenied},
    {"get_products_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierReports, kData},
    {"get_products_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Owner, kData},
    {"get_stock_report", R"({})", W::Nobody, kDenied},
    {"get_stock_report", R"({})", W::Cashier, kDenied},
    {"get_stock_report", R"({})", W::CashierInventory, kDenied},
    {"get_stock_report", R"({})", W::CashierReports, kData},
    {"get_stock_report", R"({})", W::Owner, kData},
    {"list_sales_history", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Nobody, kDenied},
    {"list_sales_history", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Cashier, kDenied},
    {"list_sales_history", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierInventory, kDenied},
    {"list_sales_history", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierReports, kData},
    {"list_sales_history", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Owner, kData},
    {"list_sale_returns", R"({"saleId":"$sale"})", W::Nobody, kDenied},
    {"list_sale_returns", R"({"saleId":"$sale"})", W::Cashier, kData},
    {"list_sale_returns", R"({"saleId":"$owner_sale"})", W::Cashier, kDenied},
    {"list_sale_returns", R"({"saleId":"$owner_sale"})", W::CashierReports, kData},
    {"list_sale_returns", R"({"saleId":"$sale"})", W::Owner, kData},
    {"create_return", R"({"saleId":"$sale","shiftId":"$shift","payments":[]})", W::Nobody, kDenied},
    {"create_return", R"({"saleId":"$sale","shiftId":"$shift","payments":[]})", W::Owner, kDenied},
    {"create_return", R"({"saleId":"$owner_sale","shiftId":"$shift","payments":[]})", W::Cashier, kDenied},
    {"get_return_detail", R"({"returnId":"none"})", W::Nobody, kDenied},
    {"park_sale", R"({"lines":[["$product","P","1","5","5"]]})", W::Nobody, kDenied},
    {"park_sale", R"({"lines":[["$product","P","1","5","5"]]})", W::Cashier, kData},
    {"list_parked_sales", R"({})", W::Nobody, kDenied},
    {"list_parked_sales", R"({})", W::Cashier, kData},
    {"get_parked_sale", R"({"id":"x"})", W::Nobody, kDenied},
    {"get_parked_sale", R"({"id":"x"})", W::Cashier, kData},
    {"delete_parked_sale", R"({"id":"x"})", W::Nobody, kDenied},
    {"delete_parked_sale", R"({"id":"x"})", W::Cashier, kData},
    {"auto_backup", R"({})", W::Nobody, kDenied},
    {"get_last_backup_info", R"({})", W::Nobody, kDenied},
    {"get_last_backup_info", R"({})", W::Cashier, kData},
    {"get_backup_space", R"({})", W::Nobody, kDenied},
    {"get_backup_space", R"({})", W::Cashier, kDenied},
    {"get_backup_space", R"({})", W::Owner, kData},
    {"create_backup", R"({})", W::Nobody, kDenied},
    {"create_backup", R"({})", W::Cashier, kDenied},
    {"create_backup", R"({})", W::CashierReports, kDenied},
    {"restore_from_backup", R"({})", W::Nobody, kDenied},
    {"restore_from_backup", R"({})", W::Cashier, kDenied},
    {"restore_from_backup", R"({})", W::CashierInventory, kDenied},
    {"get_units", R"({})", W::Nobody, kDenied},
    {"get_units", R"({})", W::Cashier, kData},
    {"create_unit", R"({"name":"кг"})", W::Cashier, kDenied},
    {"create_unit", R"({"name":"кг"})", W::Owner, kData},
    {"get_products", R"({})", W::Nobody, kDenied},
    {"get_products", R"({})", W::Cashier, kData},
    {"delete_product", R"({"id":"none"})", W::CashierInventory, kDenied},
    {"check_first_launch", R"({})", W::Nobody, kDenied},
    {"check_first_launch", R"({})", W::Cashier, kData},
    {"seed_demo_data", R"({})", W::Cashier, kDenied},
    {"seed_demo_data", R"({})", W::Owner, kData},
    {"get_store_settings", R"({})", W::Nobody, kDenied},
    {"get_store_settings", R"({})", W::Cashier, kData},
    {"update_store_settings", R"({"callerId":"$caller","settings":["Магазин","","",""]})", W::Cashier, kDenied},
    {"update_store_settings", R"({"callerId":"$caller","settings":["Магазин","","",""]})", W::OwnerWrongCaller,
     kDenied},
    {"update_store_settings", R"({"callerId":"$caller","settings":["Магазин","","",""]})", W::Owner, kData},
    {"get_pos_settings", R"({})", W::Nobody, kDenied},
    {"get_pos_settings", R"({})", W::Cashier, kData},
    {"update_pos_settings", R"({"blockZeroStock":true})", W::Cashier, kDenied},
    {"update_pos_settings", R"({"blockZeroStock":true})", W::Owner, kData},
    {"list_printers", R"({})", W::Nobody, kDenied},
};

const char* who_name(Who w) {
  // There is no default label, so a compiler that checks enum switches can point out a caller
  // added to Who but not named here. The return after the switch covers a value outside the enum.
  // The text is used only in the failure trace.
  switch (w) {
    case Who::Nobody: return "nobody";
    case Who::Cashier: return "cashier";
    case Who::CashierInventory: return "cashier+inventory";
    case Who::CashierReports: return "cashier+reports";
    case Who::Owner: return "owner";
    case Who::OwnerWrongCaller: return "owner/wrong-caller";
  }
  return "?";
}

// The fixture's ids: owner, owner2, cashier, cashier2, shift and sale (the cashier's open shift and a sale
// in it), owner_shift and owner_sale; add what a new command needs in SetUp.
class AccessMatrix : public SessionPeople {
 protected:
  // Runs before the test body, once for the whole table, because all the rows are walked by one
  // test.
  void SetUp() override {
    // The base comes first: it fills ids_ with the people, shifts and sales, and it sets up the
    // database that the inserts below write to.
    SessionPeople::SetUp();
    // A product in stock and one receipt and write-off, for the inventory commands.
    ids_["product"] = "01ACCESSPRODUCT00000000000";
    // The receipt and the write-off are header rows without lines. That is enough for the detail
    // commands to find the id, since the table checks only whether they answer.
    ids_["receipt"] = "01ACCESSRECEIPT00000000000";
    ids_["writeoff"] = "01ACCESSWRITEOFF0000000000";
    // All five inserts go in one call, ordered so that a row comes after the one it names: unit,
    // product, then the stock movement. The movement puts 100 pieces in stock, which leaves plenty
    // for the single piece that the owner's write_off row takes out.
    sql("INSERT INTO units (id, name) VALUES ('01ACCESSUNIT00000000000000', 'pc');"
        "INSERT INTO products (id, name, unit_id) VALUES ('" +
        ids_["product"] +
        "', 'P', '01ACCESSUNIT00000000000000');"
        "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id) VALUES "
        "('01ACCESSMOVE00000000000000', '" +
        ids_["product"] +
        "', '100', '0', 'receipt', NULL);"
        "INSERT INTO receipts (id) VALUES ('" +
        ids_["receipt"] +
        "');"
        "INSERT INTO writeoffs (id) VALUES ('" +
        ids_["writeoff"] + "');");
  }

  // Logs the caller in and answers the id that "$caller" stands for.
  std::string become(Who who) {
    // Both switches are written for every row, not just for the two callers named after them. This
    // clears what the previous row left, including the owner's update_cashier_permissions row,
    // which stores its own pair. For the owner both are off, so an owner row that expects data
    // shows that the role alone is enough.
    set_switches(who == Who::CashierInventory, who == Who::CashierReports);
    switch (who) {
      // Nobody still sends a real owner's id as "$caller". The id would be good enough for an
      // owner who is logged in, so the refusal can come only from the absent session.
      case Who::Nobody: login_as(std::nullopt); return ids_["owner"];
      case Who::Owner: login_as(ids_["owner"]); return ids_["owner"];
      // The id sent belongs to a second real owner. A check that looked only at the role of the
      // named user would let this through; the row passes only if the id is compared with the
      // session's user.
      case Who::OwnerWrongCaller: login_as(ids_["owner"]); return ids_["owner2"];
      // The three cashier callers are the same user and differ only in the switches set above. The
      // cashier sends their own id, so an owner-only command has to refuse because of the role and
      // not because of a mismatch.
      default: login_as(ids_["cashier"]); return ids_["cashier"];
    }
  }

  // Fills in the placeholders of one row and parses the result. The ids are pasted into the JSON
  // text without escaping, so a fixture id must not contain a quote or a backslash.
  nlohmann::json resolve(const std::string& args, const std::string& caller) {
    // A copy, so that "caller" and "victim", which change with every row, never get into the
    // fixture's own map.
    auto ids = ids_;
    ids["caller"] = caller;
    // The user is added for every row, whether or not its arguments mention "$victim". A row that
    // deletes or changes its victim therefore cannot spoil a later one.
    ids["victim"] = add_user("Victim", "cashier", "x");
    std::string out;
    // The name part is greedy and takes digits and underscores, so "$cashier2" and "$owner_shift"
    // are read whole and not as "$cashier" or "$owner" with text left over. Capital letters end a
    // name, so fixture keys have to be lower case.
    std::regex ph(R"(\$([a-z_0-9]+))");
    // Marks the end of the text already copied. For {"id":"$victim"} the loop copies {"id":" and
    // then the id, and moves this mark behind the placeholder, which leaves "} for the append
    // after the loop.
    auto last = args.cbegin();
    // The iterator refers to both args and ph and copies neither, so both have to outlive the
    // loop; this is why the pattern is a named variable.
    for (std::sregex_iterator it(args.begin(), args.end(), ph), end; it != end; ++it) {
      out.append(last, (*it)[0].first);
      auto found = ids.find((*it)[1].str());
      // A name without an id is recorded as a failure, but the work goes on with the placeholder
      // left in the text. The trace then names the row, and the remaining rows still run.
      if (found == ids.end()) ADD_FAILURE() << "no fixture id for " << (*it)[0].str();
      out += found == ids.end() ? (*it)[0].str() : found->second;
      last = (*it)[0].second;
    }
    // Copies what follows the last placeholder. For arguments without any, such as "{}", this is
    // the whole text.
    out.append(last, args.cend());
    // The parse throws on malformed JSON, so a typing error in a row's arguments ends the test
    // instead of reaching the command.
    return nlohmann::json::parse(out);
  }
};

// The checks are EXPECT and not ASSERT, so one wrong row does not hide the results of the rows
// after it.
TEST_F(AccessMatrix, EveryRow) {
  for (const auto& row : kRows) {
    // Every failure inside this pass, including one raised in resolve, is reported with the
    // command and the caller, since the line number is the same for all rows.
    SCOPED_TRACE(std::string(row.command) + " as " + who_name(row.who));
    // The login comes before the arguments are resolved, because it answers the id that "$caller"
    // needs.
    std::string caller = become(row.who);
    nlohmann::json args = resolve(row.args, caller);
    // The capture starts after the login and the new victim, so the count below covers the log
    // lines of this one call. It is created anew in each pass, so refusals of earlier rows are not
    // counted again.
    log::Capture cap;
    Answer a = call(row.command, args);
    // The count matters, not just the presence: a command that ran two refusing checks, or logged
    // the same refusal at two levels, would give 2 and fail the row.
    size_t warns = cap.find("[FIX:session] access denied").size();
    // An allowed call must also stay quiet. A command that tried a check, caught its refusal and
    // then answered anyway would leave a WARN here and fail.
    if (row.expect == Access::Data) {
      EXPECT_TRUE(a.ok) << a.value;
      EXPECT_EQ(warns, 0u);
    } else {
      EXPECT_FALSE(a.ok);
      // The type and the message are compared apart, so an Unauthorized answer with some other
      // text, such as one about a wrong PIN, does not count as an access refusal.
      EXPECT_EQ(a.error_type(), "Unauthorized") << a.value;
      EXPECT_EQ(a.error_message(), "errors.access_denied");
      EXPECT_EQ(warns, 1u);
    }
  }
}

}  // namespace
}  // namespace varno::test
