// The conditions the report statements share.
//
// Each statement sums the period's counted sales and, apart, the returns of counted sales taken in the period
// (on the return's own day and in its own shift), each side grouped on its own before anything is joined to the
// groups. ?1 and ?2 are the period's bounds, ?3 the cashier id or NULL. The join order is fixed (CROSS JOIN keeps
// the left table outside), since without statistics the planner would as soon start from the shifts, or read the
// returns through their shift index to spare a sort: the rows of the period come first, then what they name. The
// returns are read whole (they have no index on their times, and they are few beside the sales). The joins that
// decide which rows count (a row whose shift, or that shift's user, is missing counts nowhere) stay on the rows.
#pragma once

#define VARNO_PERIOD_SALES "s.created_at >= ?1 AND s.created_at < ?2 AND COALESCE(s.status, 'completed') = 'completed'"
#define VARNO_PERIOD_RETURNS \
  "r.created_at >= ?1 AND r.created_at < ?2 AND COALESCE(s.status, 'completed') = 'completed'"
#define VARNO_CASHIER "(?3 IS NULL OR sh.user_id = ?3)"
