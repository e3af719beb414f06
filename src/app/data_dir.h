// Where the program keeps its database: the user's data folder joined with the application identifier,
// else ".varno" in the home folder; then the folder is created. Reads the environment only through
// DataDirSources, so tests choose every input.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.h"

namespace varno {

// What the choice depends on, read once from the process environment.
struct DataDirSources {
  std::optional<std::string> xdg_data_home;  // $XDG_DATA_HOME as set (may be empty or relative)
  std::optional<std::string> home;           // $HOME if non-empty, else the account's home folder

  static DataDirSources from_environment();
};

// The data folder for `identifier`: $XDG_DATA_HOME (when absolute) else ~/.local/share, joined with the
// identifier; without a home folder, a WARN and the fallback ~/.varno. Throws AppError Internal
// "Cannot resolve user home: …" or "Data directory must be absolute".
std::filesystem::path choose_data_dir(const DataDirSources& sources, std::string_view identifier);

// The folder chosen once at start, or the AppError that choosing it threw; run() hands it to the shell
// and to the setup hook, so both use the same folder.
struct DataDirChoice {
  std::optional<std::filesystem::path> dir;
  std::optional<AppError> error;

  static DataDirChoice make(const DataDirSources& sources, std::string_view identifier);
};

// Creates the folder with its missing parents; an existing folder is used as it is. Throws AppError
// Internal "Cannot create data directory {}: {}".
void create_data_dir(const std::filesystem::path& dir);

}  // namespace varno
