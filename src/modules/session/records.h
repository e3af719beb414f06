// What the session checks read: the user as commands answer it (snake_case JSON; it never carries the PIN
// hash or the lockout counters) and the cashier's two screen switches, as commands answer them and as
// update_cashier_permissions reads them (an object by field name or an array of two booleans).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cmd/record_fields.h"

namespace varno::session {

struct User {
  std::string id;
  std::string name;
  std::string role;  // "owner" or "cashier"
  std::string created_at;
  bool needs_pin_setup = false;

  nlohmann::ordered_json to_json() const;
  // Columns id, name, role, created_at, needs_pin_setup (integer), starting at `first`.
  static User from_row(const db::Statement& st, int first = 0);
};

inline constexpr auto kUserFields =
    cmd::fields(cmd::field("id", &User::id), cmd::field("name", &User::name), cmd::field("role", &User::role),
                cmd::field("created_at", &User::created_at), cmd::field("needs_pin_setup", &User::needs_pin_setup));

inline nlohmann::ordered_json User::to_json() const { return cmd::write_record(*this, kUserFields); }

inline User User::from_row(const db::Statement& st, int first) { return cmd::read_row<User>(st, first, kUserFields); }

struct CashierPermissions {
  bool screen_inventory = true;
  bool screen_reports = false;

  nlohmann::ordered_json to_json() const;
  // Throws cmd::ValueError with the reader's text.
  static CashierPermissions from_json(const nlohmann::json& v);
};

inline constexpr auto kCashierPermissionsFields =
    cmd::fields(cmd::field("screen_inventory", &CashierPermissions::screen_inventory),
                cmd::field("screen_reports", &CashierPermissions::screen_reports));

inline nlohmann::ordered_json CashierPermissions::to_json() const {
  return cmd::write_record(*this, kCashierPermissionsFields);
}

inline CashierPermissions CashierPermissions::from_json(const nlohmann::json& v) {
  return cmd::read_record<CashierPermissions>(v, "CashierPermissions", kCashierPermissionsFields);
}

// The role whose switches are stored, and the keys of the role_permissions rows behind the two switches.
inline constexpr const char* kCashier = "cashier";
inline constexpr const char* kScreenInventory = "screen.inventory";
inline constexpr const char* kScreenReports = "screen.reports";

}  // namespace varno::session
