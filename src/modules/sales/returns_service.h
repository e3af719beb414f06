// Full returns: the document service, one "BEGIN IMMEDIATE" transaction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/pool.h"
#include "modules/sales/returns_records.h"

namespace varno::sales::service {

ReturnDetail create_return(db::Pool& pool, const std::string& sale_id, const std::string& shift_id,
                           const std::vector<CreateReturnPayment>& payments);

}  // namespace varno::sales::service
