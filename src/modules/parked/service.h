// Parked carts: parking is one "BEGIN IMMEDIATE" transaction; the reads and the delete are single statements.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/pool.h"
#include "modules/parked/records.h"

namespace varno::parked::service {

ParkedSaleSummary park_sale(db::Pool& pool, const std::optional<std::string>& label,
                            std::vector<CreateParkedSaleLine> lines);
std::vector<ParkedSaleSummary> list_parked_sales(db::Pool& pool);
std::vector<ParkedSaleLine> get_parked_sale(db::Pool& pool, const std::string& id);
void delete_parked_sale(db::Pool& pool, const std::string& id);

}  // namespace varno::parked::service
