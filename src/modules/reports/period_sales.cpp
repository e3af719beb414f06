// A report period's bounds in stored times, and its counted sales and the shifts they name, read for the sums
// formed in queries.cpp.
#include "modules/reports/period_sales.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/time.h"

#include "modules/reports/period_sql.h"

namespace varno::reports::queries {

namespace {

constexpr std::int64_t kLongPeriodDays = 183;

// A long period's sales are read as they were written, a short one's as a stretch of the index on their times.
#define VARNO_SALES_READ(from) "SELECT s.id, s.shift_id, s.total FROM " from " WHERE " VARNO_PERIOD_SALES
constexpr const char* kPeriodSales = VARNO_SALES_READ("sales s");
constexpr const char* kAllPeriodSales = VARNO_SALES_READ("sales s NOT INDEXED");
#undef VARNO_SALES_READ

// What a report needs of a shift that sales name: its user (NULL when the user is missing) and what the
// report shows of it. ?1 is one shift's id; without it, every shift.
#define VARNO_SHIFT_FACTS                                                                        \
  "SELECT sh.id, sh.user_id, u.id, u.name, sh.opened_at, sh.closed_at, sh.status FROM shifts sh" \
  " LEFT JOIN users u ON u.id = sh.user_id"
constexpr const char* kShiftFacts = VARNO_SHIFT_FACTS " WHERE sh.id = ?1";
constexpr const char* kAllShiftFacts = VARNO_SHIFT_FACTS;
#undef VARNO_SHIFT_FACTS

constexpr std::int64_t kYear10000 = 253402300800;  // 10000-01-01T00:00:00Z

// The text of a bound at `at`, for stored times of four-digit years: one above all of them past 9999.
std::string bound_text(std::int64_t at) { return at >= kYear10000 ? "9999-12-32" : timeutil::utc_text(at); }

}  // namespace

PeriodBounds period_bounds(const Period& period) {
  const std::int64_t first = timeutil::local_day_start(*period.zone, period.first);
  const std::int64_t end = timeutil::local_day_start(*period.zone, period.last + 1);
  PeriodBounds bounds{bound_text(first), bound_text(end)};
  if (first == period.first * timeutil::kDaySeconds) bounds.first = timeutil::date_from_days(period.first);
  if (end == (period.last + 1) * timeutil::kDaySeconds) {
    // A stored time of the last day is those ten characters and more; raising the last one by one gives a
    // text above all of them and below every later day's.
    bounds.end = timeutil::date_from_days(period.last);
    ++bounds.end.back();
  }
  return bounds;
}

bool is_long(const Period& period) { return period.last - period.first >= kLongPeriodDays; }

db::Statement period_statement(db::Connection& conn, const char* sql, const Period& period) {
  auto bounds = period_bounds(period);
  auto st = conn.prepare(sql);
  st.bind_all(bounds.first, bounds.end);
  return st;
}

db::Statement period_statement(db::Connection& conn, const char* sql, const Period& period, const OptText& cashier_id) {
  auto st = period_statement(conn, sql, period);
  st.bind(3, cashier_id);
  return st;
}

db::Statement period_sales_statement(db::Connection& conn, const Period& period, bool whole) {
  return period_statement(conn, whole ? kAllPeriodSales : kPeriodSales, period);
}

Shifts::Shifts(db::Connection& conn, const OptText& cashier_id, bool all)
    : conn_(conn), cashier_id_(cashier_id), all_(all) {
  if (!all_) return;
  auto st = conn_.prepare(kAllShiftFacts);
  while (st.step())
    if (!st.is_null(0)) known_.emplace(st.text(0), facts_of(st));
}

const ShiftFacts& Shifts::of(std::string_view id) {
  if (last_ && id == last_id_) return *last_;
  last_id_.assign(id);
  auto it = known_.find(last_id_);
  if (it == known_.end()) it = known_.emplace(last_id_, all_ ? ShiftFacts{} : look_up(last_id_)).first;
  last_ = &it->second;
  return *last_;
}

ShiftFacts Shifts::look_up(const std::string& id) {
  auto st = conn_.prepare(kShiftFacts);
  st.bind(1, id);
  return st.step() ? facts_of(st) : ShiftFacts{};
}

// Columns: shift id, its user id, the user's id (NULL when missing) and name, opened, closed, status.
ShiftFacts Shifts::facts_of(const db::Statement& st) const {
  ShiftFacts f;
  const auto user_id = st.opt_text(1);
  f.counts = !cashier_id_ || (user_id && *user_id == *cashier_id_);
  f.has_user = !st.is_null(2);
  if (f.counts && f.has_user) {
    f.cashier_id = st.text(2);
    f.cashier_name = st.text(3);
    f.opened_at = st.text(4);
    f.closed_at = st.opt_text(5);
    f.status = st.text(6);
  }
  return f;
}

void add_total(db::DecimalSum& sum, const db::Statement& st, int col) {
  if (auto total = st.opt_text_view(col)) add_signed(sum, parse_report_decimal(*total));
}

void SaleIds::add(std::string_view id) {
  arena_.append(id);
  ends_.push_back(arena_.size());
}

void SaleIds::seal() {
  sorted_.clear();
  sorted_.reserve(ends_.size());
  std::size_t begin = 0;
  for (std::size_t end : ends_) {
    sorted_.push_back(std::string_view(arena_).substr(begin, end - begin));
    begin = end;
  }
  if (!std::is_sorted(sorted_.begin(), sorted_.end())) std::sort(sorted_.begin(), sorted_.end());
}

void SaleIds::restart() { at_ = 0; }

bool SaleIds::has(std::string_view id) {
  while (at_ < sorted_.size() && sorted_[at_] < id) ++at_;
  return at_ < sorted_.size() && sorted_[at_] == id;
}

}  // namespace varno::reports::queries
