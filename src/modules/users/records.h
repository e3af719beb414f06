// The User record as commands answer it (snake_case JSON); it never carries the PIN hash or the lockout
// counters.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace varno::users {

struct User {
  std::string id;
  std::string name;
  std::string role;  // "owner" or "cashier"
  std::string created_at;
  bool needs_pin_setup = false;

  nlohmann::ordered_json to_json() const {
    return {{"id", id}, {"name", name}, {"role", role}, {"created_at", created_at}, {"needs_pin_setup", needs_pin_setup}};
  }
};

}  // namespace varno::users
