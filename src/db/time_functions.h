// Local calendar days inside SQL statements, so that a report can group its stored UTC times by the
// shop's own days and months. Registered on every connection when it is opened.
//
//   local_date(t, zone)  "YYYY-MM-DD" of the local day (timeutil::local_day_of) that the stored UTC time t
//                        lies in, by the zone table bound as `zone` (bind_zone); NULL when t is not one of
//                        the forms the database writes (timeutil::unix_from_utc_text) or no zone is bound.
//                        Under a zone without offset it is the date that SQLite's date(t) gives.
//   utc_time_valid(t)    1 when t is one of those forms, else 0; NULL for NULL. It never fails.
#pragma once

#include "core/time.h"
#include "db/sqlite.h"

struct sqlite3;

namespace varno::db {

void register_time_functions(sqlite3* db);

// Binds the zone that local_date reads; the table must outlive the statement's run.
void bind_zone(Statement& statement, int index, const timeutil::ZoneTable& zone);

}  // namespace varno::db
