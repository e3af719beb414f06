// Last-backup record.
#include "modules/backup/last_backup.h"

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "core/app_error.h"
#include "core/durable_file.h"
#include "core/log.h"
#include "core/text.h"
#include "core/utf8.h"
#include "db/data_folder.h"
#include "db/read_file.h"
#include "modules/backup/snapshot.h"

namespace varno::backup {

namespace fs = std::filesystem;

namespace {

// The record's bytes, or nothing when it cannot be read. A link or a FIFO planted under its name is not
// read (a FIFO would hang the backup commands and the hourly check); the next save replaces it.
std::optional<std::string> read_record(const std::string& path) {
  const db::ReadFile file(path, db::ReadFile::Only::OwnFile);
  if (file.fd < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(file.fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  if (n < 0) return std::nullopt;
  return out;
}

}  // namespace

nlohmann::ordered_json LastBackupInfo::to_json() const {
  auto opt = [](const std::optional<std::string>& v) { return v ? nlohmann::ordered_json(*v) : nullptr; };
  return {{"last_backup_date", opt(last_backup_date)}, {"last_backup_path", opt(last_backup_path)}};
}

std::string database_folder(const std::string& db_path) { return folder_of(db_path).string(); }

std::string last_backup_file(const std::string& db_path) { return db::data_folder::last_backup_record(db_path); }

LastBackupInfo get_last_backup_info(const std::string& db_path) {
  std::string meta = last_backup_file(db_path);
  log::debug(kServiceTarget, "[backup] get_last_backup_info start", {{"meta_path", quoted_path(meta)}});
  std::optional<std::string> read = read_record(meta);
  std::string text = read.value_or("");
  if (!read || !is_valid_utf8(text)) {
    log::debug(kServiceTarget, "[backup] get_last_backup_info no metadata", {{"meta_path", quoted_path(meta)}});
    return {};
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size() && lines.size() < 2) {
    std::size_t lf = text.find('\n', start);
    std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    lines.push_back(line);
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  auto field = [&](std::size_t i) -> std::optional<std::string> {
    if (i >= lines.size()) return std::nullopt;
    std::string v = trim_white_space(lines[i]);
    if (v.empty()) return std::nullopt;
    return v;
  };
  LastBackupInfo info{field(0), field(1)};
  log::debug(kServiceTarget, "[backup] get_last_backup_info complete",
             {{"date", info.last_backup_date},
              {"path", info.last_backup_path ? std::optional(quoted_path(*info.last_backup_path)) : std::nullopt}});
  return info;
}

void save_last_backup_info(const std::string& db_path, const std::string& date, const std::string& backup_path) {
  std::string meta = last_backup_file(db_path);
  log::info(kServiceTarget, "[backup] save_last_backup_info start",
            {{"meta_path", quoted_path(meta)}, {"date", date}, {"backup_path", quoted_path(backup_path)}});
  create_parent_folder(meta, "Failed to create backup metadata directory");
  // Written whole under another name and renamed: a power cut leaves the old record or the new one, never
  // an empty file that would make the next start back up again.
  if (auto ec = write_file_durably(meta, date + '\n' + backup_path + '\n'))
    throw io_error_at("Failed to write backup metadata", meta, ec);
  log::info(kServiceTarget, "[backup] save_last_backup_info complete", {{"meta_path", quoted_path(meta)}});
}

}  // namespace varno::backup
