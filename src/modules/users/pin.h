// How a PIN is stored and checked: "s1:" + SHA-256 over the user's id, ":" and the PIN (hex), and the
// older unsalted SHA-256 that login still accepts once. Pure functions: no database, no logging.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varno::users {

struct PinCheck {
  bool matched = false;
  bool needs_upgrade = false;  // a legacy unsalted hash matched and should be rewritten
};

std::string hash_pin(std::string_view user_id, std::string_view pin);
PinCheck verify_pin(std::string_view user_id, std::string_view pin, std::string_view stored_hash);
// Unix seconds in the unit of the lockout deadline; 0 for a clock before 1970.
std::int64_t unix_now_secs();
// The one PIN rule for PINs a command stores: 1 to 6 ASCII digits, what the login keypad can type.
bool is_valid_new_pin(std::string_view pin);

}  // namespace varno::users
