// The decimal SQL functions: dec_sum, dec_neg, dec_cmp, dec_valid.
#include "db/decimal_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>

#include "core/decimal.h"

namespace varno::db {

namespace {

// The messages a failed function leaves on the statement; decimal_function_failure reads them back.
constexpr std::string_view kInvalidMark = "decimal function: invalid decimal text: ";
constexpr std::string_view kOverflowMark = "decimal function: sum beyond the decimal range";

// The value's text as a column read would give it (a number is written out as SQLite writes it).
std::optional<Decimal> value_decimal(sqlite3_context* ctx, sqlite3_value* v) {
  // The text call comes first because it may convert the value, and the byte count asked
  // afterwards is then that of the converted UTF-8 text.
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  std::string_view text(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
  std::string error;
  auto d = Decimal::parse(text, error);
  if (!d) {
    std::string msg(kInvalidMark);
    msg += error;
    // SQLite copies the message, so the local string may die here; the caller gets an empty
    // optional and must leave the result alone, or it would replace this error.
    sqlite3_result_error(ctx, msg.c_str(), static_cast<int>(msg.size()));
  }
  return d;
}

void result_decimal(sqlite3_context* ctx, const Decimal& d) {
  std::string text = d.to_string();
  // SQLITE_TRANSIENT makes SQLite take its own copy before `text` is destroyed at the end of this
  // function.
  sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// One aggregate's state, in memory that SQLite allocates zeroed and frees itself. No constructor
// runs for it as a whole, so the sum sits in raw storage, and `sum()` may be called only once
// `started` is true.
struct SumState {
  bool started;  // the aggregate context starts zeroed: false until the sum below is constructed
  bool failed;
  alignas(DecimalSum) unsigned char storage[sizeof(DecimalSum)];
  DecimalSum& sum() { return *std::launder(reinterpret_cast<DecimalSum*>(storage)); }
};

// Runs once per row. The first call constructs the sum, even when its value is NULL; after a
// failure `failed` keeps further rows from touching a sum that already lacks a term.
void sum_step(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
  if (!s) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  if (!s->started) {
    new (s->storage) DecimalSum();
    s->started = true;
  }
  if (s->failed || sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  auto d = value_decimal(ctx, argv[0]);
  if (!d) {
    s->failed = true;
  } else if (!s->sum().add(*d)) {
    s->failed = true;
    sqlite3_result_error(ctx, kOverflowMark.data(), static_cast<int>(kOverflowMark.size()));
  }
}

void sum_final(sqlite3_context* ctx) {
  // Size 0 asks for the existing state without allocating one, so the pointer is null when no row
  // was ever stepped and the result is then a default Decimal.
  auto* s = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
  if (s && s->failed) return;  // the step's error stands
  result_decimal(ctx, s && s->started ? s->sum().result() : Decimal());
}

void neg(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;  // NULL in, NULL out
  if (auto d = value_decimal(ctx, argv[0])) result_decimal(ctx, d->negated());
}

// Returning without setting a result leaves SQL NULL. The second operand is read only if the first
// parsed, so the error reported is that of the first bad one.
void cmp(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
  auto a = value_decimal(ctx, argv[0]);
  if (!a) return;
  auto b = value_decimal(ctx, argv[1]);
  if (!b) return;
  auto order = *a <=> *b;
  sqlite3_result_int(ctx, order < 0 ? -1 : order > 0 ? 1 : 0);
}

// Parses without reporting to the context, unlike `value_decimal`, so bad text is answered with 0
// and the statement goes on.
void valid(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  std::string_view text(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
  sqlite3_result_int(ctx, Decimal::parse(text) ? 1 : 0);
}

// Must follow the failed call directly: the error is read from the connection's last-failure
// state, which another call would replace.
void check(sqlite3* db, int rc) {
  if (rc != SQLITE_OK) throw last_sqlite_error(db);
}

// `d` written with `places` places when it has fewer and they fit; else `d` itself.
Decimal with_places(const Decimal& d, std::uint32_t places) {
  // Places are only ever added, never cut, so no digit is lost.
  if (d.scale() >= places) return d;
  unsigned __int128 m = d.magnitude();
  for (std::uint32_t k = d.scale(); k < places; ++k) {
    // Tested before multiplying, since the 128-bit product would wrap silently. For 1.5 asked for
    // 3 places, 15 becomes 150, then 1500, which with scale 3 is 1.500.
    if (m > (~static_cast<unsigned __int128>(0)) / 10) return d;
    m *= 10;
  }
  return Decimal::from_parts(m, d.is_negative(), places).value_or(d);
}

}  // namespace

bool DecimalSum::add(const Decimal& term) {
  any_term_ = true;
  // A zero only records its places and never reaches the sum: "5" and "0.00" leave nonzero_places_
  // at 0 and zero_places_ at 2, so the result is "5".
  if (term.is_zero()) {
    zero_places_ = std::max(zero_places_, term.scale());
    return true;
  }
  any_nonzero_ = true;
  // Noted apart from the sum, which may lose places when it passes through zero; `result` puts
  // them back.
  nonzero_places_ = std::max(nonzero_places_, term.scale());
  auto r = sum_.checked_add(term);
  if (!r) return false;
  sum_ = *r;
  return true;
}

Decimal DecimalSum::result() const {
  if (!any_term_) return Decimal();
  // Told by the terms and not by the sum: 100.50 and -100.50 also add up to zero, but take the
  // next line and keep the two places of non-zero terms.
  if (!any_nonzero_) return with_places(Decimal(), zero_places_);
  return with_places(sum_, nonzero_places_);
}

void register_decimal_functions(sqlite3* db) {
  // Deterministic lets SQLite reuse a result for equal arguments; innocuous lets views and
  // triggers call the functions even where the schema is not trusted.
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  check(db, sqlite3_create_function_v2(db, "dec_sum", 1, kFlags, nullptr, nullptr, sum_step, sum_final, nullptr));
  check(db, sqlite3_create_function_v2(db, "dec_neg", 1, kFlags, nullptr, neg, nullptr, nullptr, nullptr));
  check(db, sqlite3_create_function_v2(db, "dec_valid", 1, kFlags, nullptr, valid, nullptr, nullptr, nullptr));
  check(db, sqlite3_create_function_v2(db, "dec_cmp", 2, kFlags, nullptr, cmp, nullptr, nullptr, nullptr));
}

// Searches the message for the marks instead of comparing its start, because DbError::sqlite puts
// its own "error returned from database: (code: N) " in front. What follows the invalid-text mark
// is the parser's reason, unchanged.
std::optional<DecimalFunctionFailure> decimal_function_failure(const DbError& e) {
  if (e.kind() != DbError::Kind::Sqlite) return std::nullopt;
  std::string_view what = e.what();
  if (auto at = what.find(kInvalidMark); at != std::string_view::npos)
    return DecimalFunctionFailure{DecimalFunctionFailure::Kind::InvalidText,
                                  std::string(what.substr(at + kInvalidMark.size()))};
  if (what.find(kOverflowMark) != std::string_view::npos)
    return DecimalFunctionFailure{DecimalFunctionFailure::Kind::Overflow, {}};
  return std::nullopt;
}

}  // namespace varno::db
