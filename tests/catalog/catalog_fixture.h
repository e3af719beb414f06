// A database with a logged-in owner and short helpers that create catalog rows through the commands.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "support/fixture.h"

namespace varno::test {

class CatalogFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    owner_ = add_user("Владелец", "owner");
    login_as(owner_);
  }

  // Calls a command that must succeed and answers its value.
  nlohmann::json ok(const std::string& command, const nlohmann::json& args = nlohmann::json::object()) {
    auto a = call(command, args);
    EXPECT_TRUE(a.ok) << command << ": " << a.value.dump();
    return a.value;
  }
  std::string make(const std::string& command, const std::string& name) {
    return ok(command, {{"name", name}}).value("id", "");
  }
  // The product arguments the tests start from; each test changes what it is about.
  nlohmann::json product_args(const std::string& unit_id, const std::string& name = "Хлеб") {
    return {{"name", name},   {"barcode", nullptr}, {"unitId", unit_id},      {"categoryId", nullptr},
            {"price", "150"}, {"minStock", "0"},    {"ageRestricted", false}, {"isActive", true}};
  }

  std::string owner_;
};

}  // namespace varno::test
