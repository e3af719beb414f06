// The data folder's choice and creation (Linux: the XDG data folder).
#include "app/data_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/app_error.h"
#include "core/durable_file.h"
#include "core/log.h"
#include "core/text.h"

namespace varno {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTarget = "varno_lib";
constexpr const char* kNoHome = "could not determine the home directory";

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

std::optional<std::string> account_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !pw.pw_dir || !*pw.pw_dir)
    return std::nullopt;
  return std::string(pw.pw_dir);
}

// The user's data folder, or why it cannot be had.
std::optional<fs::path> roaming_data_dir(const DataDirSources& s) {
  // An unset, empty or relative XDG_DATA_HOME means the default.
  if (s.xdg_data_home && fs::path(*s.xdg_data_home).is_absolute()) return fs::path(*s.xdg_data_home);
  if (s.home) return fs::path(*s.home) / ".local" / "share";
  return std::nullopt;
}

}  // namespace

DataDirSources DataDirSources::from_environment() {
  DataDirSources s;
  s.xdg_data_home = env("XDG_DATA_HOME");
  s.home = env("HOME");
  if (s.home && s.home->empty()) s.home.reset();
  if (!s.home) s.home = account_home();
  return s;
}

fs::path choose_data_dir(const DataDirSources& sources, std::string_view identifier) {
  fs::path dir;
  if (auto roaming = roaming_data_dir(sources)) {
    dir = *roaming / std::string(identifier);
  } else {
    log::warn(kTarget, "[FIX:startup] app_data_dir unavailable, using user home", {{"error", kNoHome}});
    if (!sources.home) throw AppError::internal(fmt::format("Cannot resolve user home: {}", kNoHome));
    dir = fs::path(*sources.home) / ".varno";
  }
  if (!dir.is_absolute()) throw AppError::internal("Data directory must be absolute");
  return dir;
}

DataDirChoice DataDirChoice::make(const DataDirSources& sources, std::string_view identifier) {
  try {
    return {choose_data_dir(sources, identifier), std::nullopt};
  } catch (const AppError& e) {
    return {std::nullopt, e};
  } catch (const std::exception& e) {
    return {std::nullopt, AppError::internal(e.what())};
  }
}

void create_data_dir(const fs::path& dir) {
  std::error_code ec;
  // The parents are the user's (~/.local/share) and get the usual mode; the folder itself holds the
  // database and its copies, so only its owner may enter it.
  if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
  if (!ec && ::mkdir(dir.c_str(), S_IRWXU) != 0 && errno != EEXIST) ec = last_errno();
  // create_directories answers success for an existing path of any kind; only a folder will do.
  if (!ec && !fs::is_directory(dir, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec)
    throw AppError::internal(
        fmt::format("Cannot create data directory {}: {}", quoted_path(dir.string()), os_error_text(ec)));
}

}  // namespace varno
