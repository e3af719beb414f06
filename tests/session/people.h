// The people and documents the session tests decide about: two owners, two cashiers, an open shift with a
// sale for the first cashier and for the first owner, and the cashier screen switches.
#pragma once

#include <map>
#include <string>

#include "core/ulid.h"
#include "support/fixture.h"

namespace varno::test {

class SessionPeople : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    ids_["owner"] = add_user("Owner", "owner", "x");
    ids_["owner2"] = add_user("Owner Two", "owner", "x");
    ids_["cashier"] = add_user("Cashier", "cashier", "x");
    ids_["cashier2"] = add_user("Cashier Two", "cashier", "x");
    ids_["deleted"] = "01DELETEDUSER0000000000000";
    add_shift_with_sale("shift", "sale", "cashier");
    add_shift_with_sale("owner_shift", "owner_sale", "owner");
  }

  // The fixture's id of that name; any other text stands for itself.
  std::string id(const std::string& key) const {
    auto it = ids_.find(key);
    return it == ids_.end() ? key : it->second;
  }

  void set_switches(bool inventory, bool reports) {
    sql("UPDATE role_permissions SET enabled = " + std::to_string(inventory) +
        " WHERE role = 'cashier' AND permission = 'screen.inventory';"
        "UPDATE role_permissions SET enabled = " +
        std::to_string(reports) + " WHERE role = 'cashier' AND permission = 'screen.reports';");
  }

  std::map<std::string, std::string> ids_;

 private:
  void add_shift_with_sale(const std::string& shift, const std::string& sale, const std::string& user) {
    ids_[shift] = new_ulid();
    ids_[sale] = new_ulid();
    sql("INSERT INTO shifts (id, user_id, status) VALUES ('" + ids_[shift] + "', '" + ids_[user] +
        "', 'open');"
        "INSERT INTO sales (id, shift_id, total) VALUES ('" +
        ids_[sale] + "', '" + ids_[shift] + "', '100');");
  }
};

}  // namespace varno::test
