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
enum class Access { Data, Denied };

struct Row {
  const char* command;
  // JSON arguments; "$name" is replaced by the fixture's id of that name ("$caller" by the caller's own id,
  // "$victim" by a fresh cashier made for this row).
  const char* args;
  Who who;
  Access expect;
};

using W = Who;
constexpr Access DATA = Access::Data, DENIED = Access::Denied;

const Row kRows[] = {
    // No session check: the login screen calls these before anyone is logged in.
    {"get_login_info", "{}", W::Nobody, DATA},
    {"get_users", "{}", W::Nobody, DATA},
    {"get_pin_lockout_remaining", R"({"userId":"$cashier"})", W::Nobody, DATA},
    {"logout", "{}", W::Nobody, DATA},
    {"get_users", "{}", W::Cashier, DATA},
    // require_session_user
    {"get_cashier_permissions", "{}", W::Nobody, DENIED},
    {"get_cashier_permissions", "{}", W::Cashier, DATA},
    {"get_cashier_permissions", "{}", W::CashierInventory, DATA},
    {"get_cashier_permissions", "{}", W::CashierReports, DATA},
    {"get_cashier_permissions", "{}", W::Owner, DATA},
    // require_owner_caller
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::Nobody, DENIED},
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::Cashier, DENIED},
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::CashierInventory, DENIED},
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::CashierReports, DENIED},
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::Owner, DATA},
    {"update_cashier_permissions", R"({"callerId":"$caller","permissions":[true,false]})", W::OwnerWrongCaller, DENIED},
    {"create_user", R"({"callerId":"$caller","name":"N","role":"cashier","pin":"12"})", W::Nobody, DENIED},
    {"create_user", R"({"callerId":"$caller","name":"N","role":"cashier","pin":"12"})", W::Cashier, DENIED},
    {"create_user", R"({"callerId":"$caller","name":"N","role":"cashier","pin":"12"})", W::CashierReports, DENIED},
    {"create_user", R"({"callerId":"$caller","name":"N","role":"cashier","pin":"12"})", W::Owner, DATA},
    {"create_user", R"({"callerId":"$caller","name":"N","role":"cashier","pin":"12"})", W::OwnerWrongCaller, DENIED},
    {"update_user", R"({"callerId":"$caller","id":"$victim","name":"N","role":"cashier"})", W::Nobody, DENIED},
    {"update_user", R"({"callerId":"$caller","id":"$victim","name":"N","role":"cashier"})", W::Cashier, DENIED},
    {"update_user", R"({"callerId":"$caller","id":"$victim","name":"N","role":"cashier"})", W::Owner, DATA},
    {"update_user", R"({"callerId":"$caller","id":"$victim","name":"N","role":"cashier"})", W::OwnerWrongCaller, DENIED},
    {"delete_user", R"({"callerId":"$caller","id":"$victim"})", W::Nobody, DENIED},
    {"delete_user", R"({"callerId":"$caller","id":"$victim"})", W::CashierInventory, DENIED},
    {"delete_user", R"({"callerId":"$caller","id":"$victim"})", W::Owner, DATA},
    {"delete_user", R"({"callerId":"$caller","id":"$victim"})", W::OwnerWrongCaller, DENIED},
    {"change_pin", R"({"callerId":"$caller","id":"$victim","newPin":"1"})", W::Nobody, DENIED},
    {"change_pin", R"({"callerId":"$caller","id":"$victim","newPin":"1"})", W::Cashier, DENIED},
    {"change_pin", R"({"callerId":"$caller","id":"$victim","newPin":"1"})", W::Owner, DATA},
    {"change_pin", R"({"callerId":"$caller","id":"$victim","newPin":"1"})", W::OwnerWrongCaller, DENIED},
    {"receive_goods", R"({"lines":[["$product","1","5"]]})", W::Nobody, DENIED},
    {"receive_goods", R"({"lines":[["$product","1","5"]]})", W::Cashier, DENIED},
    {"receive_goods", R"({"lines":[["$product","1","5"]]})", W::CashierReports, DENIED},
    {"receive_goods", R"({"lines":[["$product","1","5"]]})", W::CashierInventory, DATA},
    {"receive_goods", R"({"lines":[["$product","1","5"]]})", W::Owner, DATA},
    {"write_off", R"({"lines":[["$product","1"]]})", W::Nobody, DENIED},
    {"write_off", R"({"lines":[["$product","1"]]})", W::Cashier, DENIED},
    {"write_off", R"({"lines":[["$product","1"]]})", W::CashierInventory, DENIED},
    {"write_off", R"({"lines":[["$product","1"]]})", W::Owner, DATA},
    {"get_stock_levels", "{}", W::Nobody, DENIED},
    {"get_stock_levels", "{}", W::Cashier, DATA},
    {"get_stock_levels", "{}", W::Owner, DATA},
    {"list_receipts", "{}", W::Nobody, DENIED},
    {"list_receipts", "{}", W::Cashier, DENIED},
    {"list_receipts", "{}", W::CashierInventory, DATA},
    {"list_receipts", "{}", W::Owner, DATA},
    {"get_receipt_detail", R"({"id":"$receipt"})", W::Nobody, DENIED},
    {"get_receipt_detail", R"({"id":"$receipt"})", W::Cashier, DENIED},
    {"get_receipt_detail", R"({"id":"$receipt"})", W::CashierInventory, DATA},
    {"list_writeoffs", "{}", W::Cashier, DENIED},
    {"list_writeoffs", "{}", W::CashierInventory, DATA},
    {"get_writeoff_detail", R"({"id":"$writeoff"})", W::Cashier, DENIED},
    {"get_writeoff_detail", R"({"id":"$writeoff"})", W::CashierInventory, DATA},
    {"get_writeoff_detail", R"({"id":"$writeoff"})", W::Owner, DATA},
    {"open_shift", R"({"userId":"$cashier2"})", W::Cashier, DENIED},
    {"open_shift", R"({"userId":"$cashier"})", W::Owner, DENIED},
    {"open_shift", R"({"userId":"$cashier"})", W::Nobody, DENIED},
    {"get_current_shift", R"({"userId":"$caller"})", W::Cashier, DATA},
    {"get_current_shift", R"({"userId":"$caller"})", W::Owner, DATA},
    {"get_current_shift", R"({"userId":"$cashier"})", W::Owner, DENIED},
    {"get_current_shift", R"({"userId":"$cashier"})", W::Nobody, DENIED},
    {"close_shift", R"({"shiftId":"$shift"})", W::Owner, DENIED},
    {"close_shift", R"({"shiftId":"$owner_shift"})", W::CashierReports, DENIED},
    {"close_shift", R"({"shiftId":"$shift"})", W::Nobody, DENIED},
    {"create_sale", R"({"shiftId":"$shift","lines":[],"payments":[],"allowNegativeStock":false})", W::Owner, DENIED},
    {"create_sale", R"({"shiftId":"$owner_shift","lines":[],"payments":[],"allowNegativeStock":false})", W::Cashier, DENIED},
    {"create_sale", R"({"shiftId":"$shift","lines":[],"payments":[],"allowNegativeStock":false})", W::Nobody, DENIED},
    {"list_shift_sales", R"({"shiftId":"$shift"})", W::Cashier, DATA},
    {"list_shift_sales", R"({"shiftId":"$shift"})", W::Owner, DENIED},
    {"list_shift_sales", R"({"shiftId":"$owner_shift"})", W::CashierReports, DENIED},
    {"list_shift_sales", R"({"shiftId":"$shift"})", W::Nobody, DENIED},
    {"get_sale_detail", R"({"saleId":"$sale"})", W::Cashier, DATA},
    {"get_sale_detail", R"({"saleId":"$owner_sale"})", W::Cashier, DENIED},
    {"get_sale_detail", R"({"saleId":"$owner_sale"})", W::CashierReports, DATA},
    {"get_sale_detail", R"({"saleId":"$sale"})", W::Owner, DATA},
    {"get_sale_detail", R"({"saleId":"$sale"})", W::Nobody, DENIED},
    {"cancel_sale", R"({"saleId":"$sale"})", W::Nobody, DENIED},
    {"cancel_sale", R"({"saleId":"$sale"})", W::Cashier, DENIED},
    {"cancel_sale", R"({"saleId":"$sale"})", W::CashierReports, DENIED},
    {"cancel_sale", R"({"saleId":"$owner_sale"})", W::Owner, DATA},
    {"get_revenue_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Nobody, DENIED},
    {"get_revenue_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Cashier, DENIED},
    {"get_revenue_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierInventory, DENIED},
    {"get_revenue_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierReports, DATA},
    {"get_revenue_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Owner, DATA},
    {"get_revenue_chart", R"({"from":"2024-01-01","to":"2024-01-31","groupBy":"day"})", W::Nobody, DENIED},
    {"get_revenue_chart", R"({"from":"2024-01-01","to":"2024-01-31","groupBy":"day"})", W::Cashier, DENIED},
    {"get_revenue_chart", R"({"from":"2024-01-01","to":"2024-01-31","groupBy":"day"})", W::CashierInventory, DENIED},
    {"get_revenue_chart", R"({"from":"2024-01-01","to":"2024-01-31","groupBy":"day"})", W::CashierReports, DATA},
    {"get_revenue_chart", R"({"from":"2024-01-01","to":"2024-01-31","groupBy":"day"})", W::Owner, DATA},
    {"get_products_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Nobody, DENIED},
    {"get_products_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Cashier, DENIED},
    {"get_products_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierInventory, DENIED},
    {"get_products_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierReports, DATA},
    {"get_products_report", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Owner, DATA},
    {"get_stock_report", R"({})", W::Nobody, DENIED},
    {"get_stock_report", R"({})", W::Cashier, DENIED},
    {"get_stock_report", R"({})", W::CashierInventory, DENIED},
    {"get_stock_report", R"({})", W::CashierReports, DATA},
    {"get_stock_report", R"({})", W::Owner, DATA},
    {"list_sales_history", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Nobody, DENIED},
    {"list_sales_history", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Cashier, DENIED},
    {"list_sales_history", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierInventory, DENIED},
    {"list_sales_history", R"({"from":"2024-01-01","to":"2024-01-31"})", W::CashierReports, DATA},
    {"list_sales_history", R"({"from":"2024-01-01","to":"2024-01-31"})", W::Owner, DATA},
    {"list_sale_returns", R"({"saleId":"$sale"})", W::Nobody, DENIED},
    {"list_sale_returns", R"({"saleId":"$sale"})", W::Cashier, DATA},
    {"list_sale_returns", R"({"saleId":"$owner_sale"})", W::Cashier, DENIED},
    {"list_sale_returns", R"({"saleId":"$owner_sale"})", W::CashierReports, DATA},
    {"list_sale_returns", R"({"saleId":"$sale"})", W::Owner, DATA},
    {"create_return", R"({"saleId":"$sale","shiftId":"$shift","payments":[]})", W::Nobody, DENIED},
    {"create_return", R"({"saleId":"$sale","shiftId":"$shift","payments":[]})", W::Owner, DENIED},
    {"create_return", R"({"saleId":"$owner_sale","shiftId":"$shift","payments":[]})", W::Cashier, DENIED},
    {"get_return_detail", R"({"returnId":"none"})", W::Nobody, DENIED},
    {"park_sale", R"({"lines":[["$product","P","1","5","5"]]})", W::Nobody, DENIED},
    {"park_sale", R"({"lines":[["$product","P","1","5","5"]]})", W::Cashier, DATA},
    {"list_parked_sales", R"({})", W::Nobody, DENIED},
    {"list_parked_sales", R"({})", W::Cashier, DATA},
    {"get_parked_sale", R"({"id":"x"})", W::Nobody, DENIED},
    {"get_parked_sale", R"({"id":"x"})", W::Cashier, DATA},
    {"delete_parked_sale", R"({"id":"x"})", W::Nobody, DENIED},
    {"delete_parked_sale", R"({"id":"x"})", W::Cashier, DATA},
    {"auto_backup", R"({})", W::Nobody, DENIED},
    {"get_last_backup_info", R"({})", W::Nobody, DENIED},
    {"get_last_backup_info", R"({})", W::Cashier, DATA},
    {"create_backup", R"({})", W::Nobody, DENIED},
    {"create_backup", R"({})", W::Cashier, DENIED},
    {"create_backup", R"({})", W::CashierReports, DENIED},
    {"restore_from_backup", R"({})", W::Nobody, DENIED},
    {"restore_from_backup", R"({})", W::Cashier, DENIED},
    {"restore_from_backup", R"({})", W::CashierInventory, DENIED},
    {"get_units", R"({})", W::Nobody, DENIED},
    {"get_units", R"({})", W::Cashier, DATA},
    {"create_unit", R"({"name":"кг"})", W::Cashier, DENIED},
    {"create_unit", R"({"name":"кг"})", W::Owner, DATA},
    {"get_products", R"({})", W::Nobody, DENIED},
    {"get_products", R"({})", W::Cashier, DATA},
    {"delete_product", R"({"id":"none"})", W::CashierInventory, DENIED},
    {"check_first_launch", R"({})", W::Nobody, DENIED},
    {"check_first_launch", R"({})", W::Cashier, DATA},
    {"seed_demo_data", R"({})", W::Cashier, DENIED},
    {"seed_demo_data", R"({})", W::Owner, DATA},
    {"get_store_settings", R"({})", W::Nobody, DENIED},
    {"get_store_settings", R"({})", W::Cashier, DATA},
    {"update_store_settings", R"({"callerId":"$caller","settings":["Магазин","","",""]})", W::Cashier, DENIED},
    {"update_store_settings", R"({"callerId":"$caller","settings":["Магазин","","",""]})", W::OwnerWrongCaller, DENIED},
    {"update_store_settings", R"({"callerId":"$caller","settings":["Магазин","","",""]})", W::Owner, DATA},
    {"get_pos_settings", R"({})", W::Nobody, DENIED},
    {"get_pos_settings", R"({})", W::Cashier, DATA},
    {"update_pos_settings", R"({"blockZeroStock":true})", W::Cashier, DENIED},
    {"update_pos_settings", R"({"blockZeroStock":true})", W::Owner, DATA},
    {"list_printers", R"({})", W::Nobody, DENIED},
};

const char* who_name(Who w) {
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
  void SetUp() override {
    SessionPeople::SetUp();
    // A product in stock and one receipt and write-off, for the inventory commands.
    ids_["product"] = "01ACCESSPRODUCT00000000000";
    ids_["receipt"] = "01ACCESSRECEIPT00000000000";
    ids_["writeoff"] = "01ACCESSWRITEOFF0000000000";
    sql("INSERT INTO units (id, name) VALUES ('01ACCESSUNIT00000000000000', 'pc');"
        "INSERT INTO products (id, name, unit_id) VALUES ('" + ids_["product"] + "', 'P', '01ACCESSUNIT00000000000000');"
        "INSERT INTO stock_movements (id, product_id, quantity, cost_per_unit, movement_type, document_id) VALUES "
        "('01ACCESSMOVE00000000000000', '" + ids_["product"] + "', '100', '0', 'receipt', NULL);"
        "INSERT INTO receipts (id) VALUES ('" + ids_["receipt"] + "');"
        "INSERT INTO writeoffs (id) VALUES ('" + ids_["writeoff"] + "');");
  }

  // Logs the caller in and answers the id that "$caller" stands for.
  std::string become(Who who) {
    set_switches(who == Who::CashierInventory, who == Who::CashierReports);
    switch (who) {
      case Who::Nobody: login_as(std::nullopt); return ids_["owner"];
      case Who::Owner: login_as(ids_["owner"]); return ids_["owner"];
      case Who::OwnerWrongCaller: login_as(ids_["owner"]); return ids_["owner2"];
      default: login_as(ids_["cashier"]); return ids_["cashier"];
    }
  }

  nlohmann::json resolve(const std::string& args, const std::string& caller) {
    auto ids = ids_;
    ids["caller"] = caller;
    ids["victim"] = add_user("Victim", "cashier", "x");
    std::string out;
    std::regex ph(R"(\$([a-z_0-9]+))");
    auto last = args.cbegin();
    for (std::sregex_iterator it(args.begin(), args.end(), ph), end; it != end; ++it) {
      out.append(last, (*it)[0].first);
      auto found = ids.find((*it)[1].str());
      if (found == ids.end()) ADD_FAILURE() << "no fixture id for " << (*it)[0].str();
      out += found == ids.end() ? (*it)[0].str() : found->second;
      last = (*it)[0].second;
    }
    out.append(last, args.cend());
    return nlohmann::json::parse(out);
  }
};

TEST_F(AccessMatrix, EveryRow) {
  for (const auto& row : kRows) {
    SCOPED_TRACE(std::string(row.command) + " as " + who_name(row.who));
    std::string caller = become(row.who);
    nlohmann::json args = resolve(row.args, caller);
    log::Capture cap;
    Answer a = call(row.command, args);
    size_t warns = cap.find("[FIX:session] access denied").size();
    if (row.expect == Access::Data) {
      EXPECT_TRUE(a.ok) << a.value;
      EXPECT_EQ(warns, 0u);
    } else {
      EXPECT_FALSE(a.ok);
      EXPECT_EQ(a.error_type(), "Unauthorized") << a.value;
      EXPECT_EQ(a.error_message(), "errors.access_denied");
      EXPECT_EQ(warns, 1u);
    }
  }
}

}  // namespace
}  // namespace varno::test
