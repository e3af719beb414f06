// The users module's records: User as commands answer it (snake_case JSON; the session module declares it)
// and LoginInfo for the login screen (camelCase).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/session/records.h"

namespace varno::users {

// The user as commands answer it; the session checks look it up, so it lives with them.
using ::varno::session::User;

struct LoginInfo {
  std::string store_name;
  std::string store_address;
  std::vector<std::string> open_shift_user_ids;

  nlohmann::ordered_json to_json() const {
    return {{"storeName", store_name}, {"storeAddress", store_address}, {"openShiftUserIds", open_shift_user_ids}};
  }
};

}  // namespace varno::users
