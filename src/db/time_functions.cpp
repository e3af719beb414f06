// The SQL functions of stored times: local_date, utc_time_valid.
#include "db/time_functions.h"

#include <sqlite3.h>

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

namespace varno::db {

namespace {

constexpr const char* kZoneType = "varno_zone";

void local_date(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* zone = static_cast<const timeutil::ZoneTable*>(sqlite3_value_pointer(argv[1], kZoneType));
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (!zone || !p) return sqlite3_result_null(ctx);
  auto at = timeutil::unix_from_utc_text(std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
  if (!at) return sqlite3_result_null(ctx);
  // The dates are kept for the statement's run: a report's rows come in (nearly) the order of their times.
  auto* last = static_cast<timeutil::LocalDates*>(sqlite3_get_auxdata(ctx, 1));
  if (!last) {
    last = new (std::nothrow) timeutil::LocalDates;
    if (!last) return sqlite3_result_error_nomem(ctx);
    sqlite3_set_auxdata(ctx, 1, last, [](void* d) { delete static_cast<timeutil::LocalDates*>(d); });
    // SQLite may drop the data at once (and has then deleted it); read it back before using it.
    last = static_cast<timeutil::LocalDates*>(sqlite3_get_auxdata(ctx, 1));
  }
  timeutil::LocalDates fresh;
  const std::string& date = (last ? *last : fresh).of(*zone, *at);
  sqlite3_result_text(ctx, date.data(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
}

// 1 when the text is a time in one of the forms the database writes, as every reader of a stored time
// reads it; else 0 (NULL for NULL).
void utc_time_valid(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  std::string_view text(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
  sqlite3_result_int(ctx, timeutil::unix_from_utc_text(text) ? 1 : 0);
}

}  // namespace

void register_time_functions(sqlite3* db) {
  // Not deterministic: the same text gives another day under another zone.
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
  if (sqlite3_create_function_v2(db, "local_date", 2, kFlags, nullptr, local_date, nullptr, nullptr, nullptr) !=
      SQLITE_OK)
    throw last_sqlite_error(db);
  if (sqlite3_create_function_v2(db, "utc_time_valid", 1, kFlags | SQLITE_DETERMINISTIC, nullptr, utc_time_valid,
                                 nullptr, nullptr, nullptr) != SQLITE_OK)
    throw last_sqlite_error(db);
}

void bind_zone(Statement& statement, int index, const timeutil::ZoneTable& zone) {
  statement.bind_pointer(index, &zone, kZoneType);
}

}  // namespace varno::db
