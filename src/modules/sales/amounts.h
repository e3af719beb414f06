// The checked sum of a document's amounts (a sale's line totals, its payments, a return's refunds), shared
// by the sale checks and the sale and return services; it knows nothing of either.
#pragma once

#include <vector>

#include "core/app_error.h"
#include "core/decimal.h"

namespace varno::sales {

// Exact sum from zero; Validation "Сумма слишком велика" when it leaves the decimal range.
inline Decimal sum_amounts(const std::vector<Decimal>& amounts) {
  Decimal sum;
  for (const auto& a : amounts) {
    auto next = sum.checked_add(a);
    if (!next) throw AppError::validation("Сумма слишком велика");
    sum = *next;
  }
  return sum;
}

}  // namespace varno::sales
