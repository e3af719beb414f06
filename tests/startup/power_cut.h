// What a power cut leaves of a folder, for the tests that run the program under the preloaded library
// tests/startup/power_cut_shim.c (which keeps, at each sync, what the sync made durable): the folder's
// files before the run, and the folder rebuilt from the synced state alone.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "startup/startup_support.h"

namespace varno::test {

// LD_PRELOAD for a child run under `library` too: it comes first, and what the test itself runs under (a
// clock moved by libfaketime, say) stays loaded.
inline std::string preload_with(const char* library) {
  const char* inherited = std::getenv("LD_PRELOAD");
  return inherited && *inherited ? std::string(library) + " " + inherited : std::string(library);
}

// The folder's regular files by name: their inode and content.
struct FileState {
  std::uint64_t inode;
  std::string bytes;
};
inline std::map<std::string, FileState> folder_state(const std::filesystem::path& dir) {
  std::map<std::string, FileState> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    out[e.path().filename().string()] = {st.st_ino, file_bytes(e.path())};
  }
  return out;
}

// The folder as the storage holds it after the cut: the names of the folder's last sync (or those before
// the run), each with the content of its inode's last sync (or its content before the run, or nothing).
inline void rebuild(const std::filesystem::path& dir, const std::filesystem::path& store,
                    const std::map<std::string, FileState>& before) {
  std::map<std::uint64_t, std::string> old_content;
  std::map<std::string, std::uint64_t> names;
  for (const auto& [name, f] : before) old_content[f.inode] = f.bytes, names[name] = f.inode;
  if (std::filesystem::exists(store / "names")) {
    names.clear();
    std::istringstream lines(file_bytes(store / "names"));
    std::uint64_t inode = 0;
    std::string name;
    while (lines >> inode && std::getline(lines >> std::ws, name)) names[name] = inode;
  }
  std::map<std::string, std::string> files;
  for (const auto& [name, inode] : names) {
    const std::filesystem::path synced = store / std::to_string(inode);
    if (std::filesystem::exists(synced))
      files[name] = file_bytes(synced);
    else if (old_content.count(inode))
      files[name] = old_content[inode];
    else
      files[name] = "";
  }
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const auto& [name, bytes] : files) write_file(dir / name, bytes);
}

}  // namespace varno::test
