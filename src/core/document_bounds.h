// How much one document may hold, so that no sum the program forms over a shop's whole life can leave the
// decimal range (a magnitude below 2^96, about 7.92e28, at any scale). Worked out for a shop of 10^8
// documents of each kind (sales, returns, receipts, write-offs); the documents refuse anything beyond.
//
// Money. A sale's total is at most max_sale_total() = 2e16. Its line totals and its payments are each at
// most that (none is negative, and the payments add up to the total), and a return gives back one whole
// sale, so every money sum (a shift's totals, a report's gross, returns and net for any period, the share
// of a payment method, a cashier or a product, a chart point) is at most 1e8 * 2e16 = 2e24, exact in cents
// (2e26 cents). The tightest figure is the revenue report's comparison with the previous period: its
// percent, (net - previous net) / previous net * 100 with |previous net| >= 0.01, is at most
// 2 * 2e24 / 0.01 * 100 = 4e28. A tendered amount has the same bound (the change is tendered - amount).
//
// Quantities. One product's quantity in one sale (its lines added up) or in one receipt is at most
// max_quantity() = 1e9; a write-off takes no more than the stock and a return gives back what was sold, so
// a product's stock (the sum of its journal) lies between -1e17 (sales) and 2e17 (receipts and returns),
// and a products report's quantity within 1e17.
//
// Costs. A receipt's cost per unit is at most max_unit_cost() = 1e10, and so is every average cost, a
// weighted mean of such costs. A stock value (stock * average cost) is then at most 2e17 * 1e10 = 2e27, and
// the receipt's weighted average (stock * average + quantity * cost) / (stock + quantity) stays below
// 2.1e27 on its way.
#pragma once

#include "core/decimal.h"

namespace varno::bounds {

inline Decimal max_sale_total() { return Decimal::from_int(20'000'000'000'000'000); }
inline Decimal max_quantity() { return Decimal::from_int(1'000'000'000); }
inline Decimal max_unit_cost() { return Decimal::from_int(10'000'000'000); }

}  // namespace varno::bounds
