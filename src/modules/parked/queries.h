// The SQL of parked carts. Each statement runs on the connection it is given. Database failures propagate
// as db::DbError.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/pool.h"
#include "modules/parked/records.h"

namespace varno::parked::queries {

void insert_parked_sale(db::Connection& conn, const std::string& id, const std::optional<std::string>& label);
void insert_parked_sale_line(db::Connection& conn, const std::string& id, const std::string& parked_sale_id,
                             const CreateParkedSaleLine& line);
// Newest first, each with its line count.
std::vector<ParkedSaleSummary> list_parked_sales(db::Connection& conn);
// The one cart as list_parked_sales answers it, read by its id alone; nullopt when no cart has the id.
std::optional<ParkedSaleSummary> find_parked_sale(db::Connection& conn, const std::string& id);
// In cart order; empty when no cart has the id.
std::vector<ParkedSaleLine> get_parked_sale_lines(db::Connection& conn, const std::string& parked_sale_id);
// The lines go with the cart (ON DELETE CASCADE); an unknown id deletes nothing.
void delete_parked_sale(db::Connection& conn, const std::string& id);

}  // namespace varno::parked::queries
