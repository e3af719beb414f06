// The file the owner chose for a restore, opened once: it is checked through that descriptor and copied
// through it, so what is checked and installed is what was chosen, whatever its name leads to afterwards.
#pragma once

#include <sys/stat.h>

#include <string>

namespace varno::backup {

class TemporarySnapshot;

class ChosenFile {
 public:
  // Opens `path` for reading without blocking (a FIFO would wait for a writer for ever) and checks that it
  // is a regular file. Throws NotFound "backup file {path}" (naming it) when nothing is there, Validation
  // "backup.unreadable_file" with a detail naming the file and why when it cannot be opened or is no file.
  explicit ChosenFile(const std::string& path);
  ~ChosenFile();
  ChosenFile(const ChosenFile&) = delete;
  ChosenFile& operator=(const ChosenFile&) = delete;

  // Whether the file at `path` is this one (device and inode).
  bool is(const std::string& path) const;
  // Never closes the descriptor: for the live database, whose pool's connections hold POSIX locks that
  // closing any descriptor of the file in this process would drop.
  void keep_open() { keep_open_ = true; }

  // Under SQLite's shared lock on the file (another program's writer is waited for up to five seconds, then
  // Validation "backup.database_busy"), copies the whole file into `tmp`, and each log beside it that SQLite would read
  // with it ("-wal",
  // "-journal"; opened without following a link or blocking) into tmp's companions, so that opening the
  // copy plays them as opening the chosen file would. Throws Validation "backup.unreadable_file" (a detail
  // naming the file) when one cannot be read, io_error_at("Copy backup", the copy) when a copy cannot be
  // written.
  void copy_into(const TemporarySnapshot& tmp) const;

 private:
  std::string path_;
  int fd_ = -1;
  bool keep_open_ = false;
  struct stat status_ {};
};

}  // namespace varno::backup
