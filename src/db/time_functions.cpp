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

// The day the function answered last, kept for the statement's run: the rows of a report come in (nearly)
// the order of their times, so most of them lie in the day before them.
struct LastDay {
  std::int64_t begin = 1, end = 0;  // [begin, end) in Unix seconds; empty at first
  std::string text;
};

void local_date(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* zone = static_cast<const timeutil::ZoneTable*>(sqlite3_value_pointer(argv[1], kZoneType));
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (!zone || !p) return sqlite3_result_null(ctx);
  auto at = timeutil::unix_from_utc_text(std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
  if (!at) return sqlite3_result_null(ctx);
  auto* last = static_cast<LastDay*>(sqlite3_get_auxdata(ctx, 1));
  if (!last) {
    last = new (std::nothrow) LastDay;
    if (!last) return sqlite3_result_error_nomem(ctx);
    sqlite3_set_auxdata(ctx, 1, last, [](void* d) { delete static_cast<LastDay*>(d); });
    // SQLite may drop the data at once (and has then deleted it); read it back before using it.
    last = static_cast<LastDay*>(sqlite3_get_auxdata(ctx, 1));
  }
  LastDay fresh;
  LastDay& day = last ? *last : fresh;
  if (*at < day.begin || *at >= day.end) {
    std::int64_t d = timeutil::local_day_of(*zone, *at);
    day.begin = timeutil::local_day_start(*zone, d);
    day.end = timeutil::local_day_start(*zone, d + 1);
    day.text = timeutil::date_from_days(d);
  }
  sqlite3_result_text(ctx, day.text.data(), static_cast<int>(day.text.size()), SQLITE_TRANSIENT);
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
