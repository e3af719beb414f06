// The users module's records: User as commands answer it (snake_case JSON; it never carries the PIN hash or
// the lockout counters) and LoginInfo for the login screen (camelCase).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace varno::users {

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

struct LoginInfo {
  std::string store_name;
  std::string store_address;
  std::vector<std::string> open_shift_user_ids;

  nlohmann::ordered_json to_json() const {
    return {{"storeName", store_name}, {"storeAddress", store_address}, {"openShiftUserIds", open_shift_user_ids}};
  }
};

}  // namespace varno::users
