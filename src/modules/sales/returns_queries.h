// The SQL of returns. Each statement runs on the connection it is given (a document service's open
// transaction or a read's own connection). Database failures propagate as db::DbError.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/pool.h"
#include "modules/sales/returns_records.h"

namespace varno::sales::queries {

SaleReturn insert_return(db::Connection& conn, const std::string& id, const std::string& sale_id,
                         const std::string& shift_id, const std::string& total);
void insert_return_line(db::Connection& conn, const std::string& id, const std::string& return_id,
                        const std::string& sale_line_id, const std::string& product_id, const std::string& quantity,
                        const std::string& price_per_unit, const std::string& line_total);
void insert_return_movement(db::Connection& conn, const std::string& id, const std::string& product_id,
                            const std::string& quantity, const std::string& cost, const std::string& return_id);
void insert_return_payment(db::Connection& conn, const std::string& id, const std::string& return_id,
                           const std::string& payment_method_id, const std::string& amount);
std::optional<SaleReturn> find_return_by_sale(db::Connection& conn, const std::string& sale_id);
// NotFound "return {id}" when no row has the id.
ReturnDetail get_return_detail(db::Connection& conn, const std::string& return_id);

}  // namespace varno::sales::queries
