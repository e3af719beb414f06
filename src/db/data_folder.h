// The data folder's own names: every file the program keeps or leaves beside the database, made and
// recognised here only. The privacy pass tightens every one of them (each holds the shop's data, PIN hashes
// among it); the leftover removal takes only the temporary files of a run that was killed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varno::db::data_folder {

// The files SQLite may keep beside a database under its name.
inline constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// Names of the files beside the database at `db_path` (a path; the answer lies in the same folder).
std::string pending_restore(const std::string& db_path);  // "{db}.restore"
std::string failed_restore(const std::string& db_path);   // "{db}.restore.failed.{ULID}", a new ULID
std::string pre_restore(const std::string& db_path);      // "{db}.pre_restore.{ULID}.db", a new ULID
std::string log_check(const std::string& db_path);        // "{db}.log-check.{ULID}", a new ULID
std::string wal_record(const std::string& db_path);       // "{db}-wal-id"
std::string daily_backup(const std::string& db_path, const std::string& date);  // "varno_backup_{date}.db"
std::string last_backup_record(const std::string& db_path);                     // "varno_last_backup.txt"
// A refused log or shared memory set aside: "{path}.refused-{date}", and "-{n}" behind it from n = 2 on.
std::string refused(const std::string& path, const std::string& date, int n);

// Whether `name`, a file name in the folder of the database named `db_name`, is one of the program's own.
bool is_own_file(std::string_view name, std::string_view db_name);
// Whether it is the temporary file of a snapshot or of a rewritten record, or a file SQLite kept beside
// one: what a killed run leaves behind.
bool is_leftover(std::string_view name, std::string_view db_name);
// Whether it is a copy made to check a log in ("{db}.log-check.{ULID}"), or a file SQLite kept beside one.
bool is_log_check(std::string_view name, std::string_view db_name);
// The name without its companion suffix ("-journal", "-wal", "-shm"), or nothing when it has none.
std::optional<std::string_view> companion_of(std::string_view name);
// The date of a daily backup's exact name, "varno_backup_{date}.db".
std::optional<std::string> daily_backup_date(std::string_view name);

}  // namespace varno::db::data_folder
