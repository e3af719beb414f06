// The table of the data folder's names and the matching of a name against it.
#include "db/data_folder.h"

#include <cctype>
#include <filesystem>
#include <span>

#include <fmt/format.h>

#include "core/durable_file.h"
#include "core/ulid.h"

namespace varno::db::data_folder {

namespace {

namespace fs = std::filesystem;

// Builds the names of the files that belong to a database and recognises such names again with a
// small pattern matcher. The builders and the table of patterns spell the names separately, so a
// name changed in one must change in the other or is_own_file no longer knows it. matches compares
// a name with one pattern, matches_one also allows a companion suffix, and the public checks
// choose which patterns to try.
constexpr const char* kDailyBackupPrefix = "varno_backup_";
constexpr const char* kLastBackupRecord = "varno_last_backup.txt";

// A name pattern: literal text with the placeholders {db} (the database file's name), {ulid} (26
// characters of a ULID), {date} (YYYY-MM-DD in digits) and {n} (nothing, or "-" and a number).
struct NamePattern {
  std::string_view text;
  bool with_companions;  // may be followed by "-journal", "-wal" or "-shm"
  bool leftover;         // a temporary file that only a killed run leaves behind
};

// These two stand apart from the table because is_log_check and daily_backup_date each match
// against one of them alone.
constexpr NamePattern kLogCheck{"{db}.log-check.{ulid}", true, false};
constexpr NamePattern kDailyBackup{"varno_backup_{date}.db", false, false};

// The order does not matter: a lookup goes on until some pattern fits.
constexpr NamePattern kNames[] = {
    {"{db}", true, false},
    {"{db}-wal-id", false, false},
    {"{db}-wal.refused-{date}{n}", false, false},
    {"{db}-shm.refused-{date}{n}", false, false},
    {"{db}.restore", true, false},
    {"{db}.restore.{ulid}.tmp", true, true},
    {"{db}.restore.failed.{ulid}", true, false},
    {"{db}.pre_restore.{ulid}.db", false, false},
    kLogCheck,
    kDailyBackup,
    {"varno_backup_{date}.db.{ulid}.tmp", true, true},
    {"varno_last_backup.txt", false, false},
    {"varno_last_backup.txt.{ulid}.tmp", false, true},
};

// Checks the shape only, so "2024-99-99" passes; a caller that needs a real calendar date must
// check further.
bool is_date_text(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  return true;
}

// The length of a "{n}" at the start of `name`: 0, or "-" and its digits.
std::size_t number_width(std::string_view name) {
  // A "-" without a digit after it has width 0 and stays in the name, which then fails to match.
  if (name.size() < 2 || name[0] != '-' || !std::isdigit(static_cast<unsigned char>(name[1]))) return 0;
  std::size_t w = 1;
  while (w < name.size() && std::isdigit(static_cast<unsigned char>(name[w]))) ++w;
  return w;
}

// Whether `name` is exactly `pattern` with its placeholders filled.
bool matches(std::string_view name, std::string_view pattern, std::string_view db_name) {
  // Each round takes one placeholder or one literal character off both texts and never goes back.
  // That is enough because {n}, the one field of open width, stands last in its patterns.
  while (!pattern.empty()) {
    std::string_view field;
    std::size_t width = 0;
    bool ok = true;
    if (pattern.substr(0, 4) == "{db}") {
      field = "{db}", width = db_name.size();
      // On a name that is too short, substr gives a shorter text, so the comparison fails without
      // reading past the end.
      ok = name.substr(0, width) == db_name;
    } else if (pattern.substr(0, 6) == "{ulid}") {
      field = "{ulid}", width = 26;
      ok = is_ulid_text(name.substr(0, width));
    } else if (pattern.substr(0, 6) == "{date}") {
      field = "{date}", width = 10;
      ok = is_date_text(name.substr(0, width));
    } else if (pattern.substr(0, 3) == "{n}") {
      field = "{n}", width = number_width(name);
    } else {
      field = pattern.substr(0, 1), width = 1;
      ok = !name.empty() && name[0] == pattern[0];
    }
    if (!ok || name.size() < width) return false;
    name.remove_prefix(width);
    pattern.remove_prefix(field.size());
  }
  // Text left over after the pattern means no match, so "shop.db.restore.bak" is not taken for
  // "shop.db.restore".
  return name.empty();
}

bool matches_one(std::string_view name, const NamePattern& p, std::string_view db_name) {
  if (matches(name, p.text, db_name)) return true;
  // Tried only after the whole name has failed: "shop.db.restore-wal" is cut to "shop.db.restore",
  // which fits "{db}.restore". One suffix is removed, so "shop.db-wal-wal" does not pass as a
  // companion of "shop.db".
  auto base = companion_of(name);
  return p.with_companions && base && matches(*base, p.text, db_name);
}

std::string beside(const std::string& db_path, std::string_view name) {
  return (folder_of(db_path) / std::string(name)).string();
}

}  // namespace

std::string pending_restore(const std::string& db_path) { return db_path + ".restore"; }
// Each call makes a new ULID and so another name; a caller that needs the path again must keep the
// result.
std::string failed_restore(const std::string& db_path) { return db_path + ".restore.failed." + new_ulid(); }
std::string pre_restore(const std::string& db_path) { return db_path + ".pre_restore." + new_ulid() + ".db"; }
std::string log_check(const std::string& db_path) { return db_path + ".log-check." + new_ulid(); }
std::string wal_record(const std::string& db_path) { return db_path + "-wal-id"; }

std::string daily_backup(const std::string& db_path, const std::string& date) {
  return beside(db_path, kDailyBackupPrefix + date + ".db");
}

std::string last_backup_record(const std::string& db_path) { return beside(db_path, kLastBackupRecord); }

std::string refused(const std::string& path, const std::string& date, int n) {
  const std::string base = path + ".refused-" + date;
  // The first name of a day has no number and the second ends in "-2", both of which {n} accepts.
  return n < 2 ? base : fmt::format("{}-{}", base, n);
}

bool is_own_file(std::string_view name, std::string_view db_name) {
  for (const auto& p : kNames)
    if (matches_one(name, p, db_name)) return true;
  return false;
}

bool is_leftover(std::string_view name, std::string_view db_name) {
  for (const auto& p : kNames)
    if (p.leftover && matches_one(name, p, db_name)) return true;
  return false;
}

bool is_log_check(std::string_view name, std::string_view db_name) { return matches_one(name, kLogCheck, db_name); }

// The name must be longer than the suffix, so a bare "-wal" has no base. The result views the
// characters of `name` and must not outlive them.
std::optional<std::string_view> companion_of(std::string_view name) {
  for (std::string_view suffix : kCompanionSuffixes)
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
      return name.substr(0, name.size() - suffix.size());
  return std::nullopt;
}

std::optional<std::string> daily_backup_date(std::string_view name) {
  // The pattern has no {db}, so the database name passed here plays no part. A match guarantees
  // the ten date characters that are cut out after the prefix.
  if (!matches(name, kDailyBackup.text, "")) return std::nullopt;
  return std::string(name.substr(std::string_view(kDailyBackupPrefix).size(), 10));
}

}  // namespace varno::db::data_folder
