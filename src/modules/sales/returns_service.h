// Full returns: the document service, one "BEGIN IMMEDIATE" transaction, and the reads of recorded returns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/pool.h"
#include "modules/sales/returns_records.h"

namespace varno::sales::service {

ReturnDetail create_return(db::Pool& pool, const std::string& sale_id, const std::string& shift_id,
                           const std::vector<CreateReturnPayment>& payments);

// The return with its lines and payments; NotFound "return {id}".
ReturnDetail get_return_detail(db::Pool& pool, const std::string& return_id);
// The sale's returns: none or its one full return.
std::vector<SaleReturn> list_sale_returns(db::Pool& pool, const std::string& sale_id);

}  // namespace varno::sales::service
