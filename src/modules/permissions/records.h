// CashierPermissions: the two cashier screen switches, as commands answer them and as
// update_cashier_permissions reads them (an object by field name or an array of two booleans).
#pragma once

#include <nlohmann/json.hpp>

#include "cmd/args.h"

namespace varno::permissions {

struct CashierPermissions {
  bool screen_inventory = true;
  bool screen_reports = false;

  nlohmann::ordered_json to_json() const {
    return {{"screen_inventory", screen_inventory}, {"screen_reports", screen_reports}};
  }

  // Throws cmd::ValueError with the reader's text.
  static CashierPermissions from_json(const nlohmann::json& v) {
    cmd::RecordReader r(v, "CashierPermissions",
                        {{"screen_inventory", cmd::FieldKind::Flag}, {"screen_reports", cmd::FieldKind::Flag}});
    return CashierPermissions{r.flag(0), r.flag(1)};
  }
};

// Keys of the role_permissions rows behind the two switches.
inline constexpr const char* kScreenInventory = "screen.inventory";
inline constexpr const char* kScreenReports = "screen.reports";

}  // namespace varno::permissions
