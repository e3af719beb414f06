// Files that only their owner may read: the database, its logs and every copy of it hold PIN hashes. These
// helpers create such files 0600 whatever the umask, and take group and other bits away from one that is
// already there. Not for files the program does not own: they leave other accounts' files alone.
#pragma once

#include <filesystem>
#include <system_error>

namespace varno {

// Creates `path` empty with mode 0600; an existing file of that name is an error (EEXIST) and is left as
// it is. Answers the descriptor, open for reading, or -1 with `ec` set. The caller closes it.
int create_private_file(const std::filesystem::path& path, std::error_code& ec);

// Takes group and other bits away from a regular file or folder that this account owns (a symbolic link
// and anything of another owner are left alone). Absence is no error.
std::error_code make_private(const std::filesystem::path& path);

}  // namespace varno
