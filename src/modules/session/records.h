// What the session checks read: the user as commands answer it (snake_case JSON; it never carries the PIN
// hash or the lockout counters) and the cashier's two screen switches, as commands answer them and as
// update_cashier_permissions reads them (an object by field name or an array of two booleans).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cmd/args.h"

namespace varno::session {

struct User {
  std::string id;
  std::string name;
  std::string role;  // "owner" or "cashier"
  std::string created_at;
  bool needs_pin_setup = false;

  nlohmann::ordered_json to_json() const {
    return {
        {"id", id}, {"name", name}, {"role", role}, {"created_at", created_at}, {"needs_pin_setup", needs_pin_setup}};
  }
};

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

// The role whose switches are stored, and the keys of the role_permissions rows behind the two switches.
inline constexpr const char* kCashier = "cashier";
inline constexpr const char* kScreenInventory = "screen.inventory";
inline constexpr const char* kScreenReports = "screen.reports";

}  // namespace varno::session
