// Files that must survive a power cut whole: the OS's last error as an error code, a file or folder forced
// to storage, the folder of a path, and a small file rewritten by writing a temporary copy, syncing it,
// renaming it over the old one and syncing the folder, so that after a cut the file holds either its old
// content or its new one, never an empty or partial one.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace varno {

// errno as an error code of the generic category, so that one errno always compares equal to itself.
std::error_code last_errno();

// The folder that holds `path` ("." for a bare name): where its name is written.
std::filesystem::path folder_of(const std::filesystem::path& path);

// Forces a regular file's content and metadata to storage. Opens it without creating or truncating.
std::error_code sync_file(const std::filesystem::path& path);
// Forces a folder's entries (the names created, renamed or removed in it) to storage.
std::error_code sync_folder(const std::filesystem::path& folder);
// The same for the folder that holds the open folder `dir_fd`, reached from it ("..") rather than by name.
std::error_code sync_parent_folder(int dir_fd);

// A new name for a temporary file beside `target`, of which it becomes the content: "{target}.{ULID}.tmp".
std::filesystem::path temporary_beside(const std::filesystem::path& target);

// Renames `from` over `to` and puts the new name on storage (the folder of `to` synced). The caller has
// synced `from`'s content.
std::error_code rename_durably(const std::filesystem::path& from, const std::filesystem::path& to);

// Replaces the whole content of `path` with `bytes`, mode 0600: written to a temporary file beside it,
// synced, renamed over it, the folder synced. A failure leaves the old file as it was and no temporary.
std::error_code write_file_durably(const std::filesystem::path& path, std::string_view bytes);

}  // namespace varno
