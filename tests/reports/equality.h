// Every report command beside the reference (the reports as they were computed before, reference.h) on the
// same database: each period kind and filter, the answer texts compared byte for byte.
#pragma once

#include <string>
#include <vector>

#include "cmd/dispatcher.h"
#include "db/pool.h"

namespace varno::reports::test {

struct Period {
  const char* name;
  std::string from, to;
};

struct Filters {
  std::vector<std::string> cashiers, methods;  // ids to filter by, one at a time
  std::string amount_low, amount_high;         // bounds that cut some of the rows
};

// Each command for each period with no filter and with each filter; one failure per differing answer.
void expect_same_answers(Dispatcher& dispatcher, db::Pool& pool, const std::vector<Period>& periods,
                         const Filters& filters);

}  // namespace varno::reports::test
