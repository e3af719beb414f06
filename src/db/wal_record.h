// The record of a database's write-ahead log ("{db}-wal-id"): which log is the file's own (its header's
// checkpoint sequence and salts), how many of its frames a commit has synced and where the commit before that
// one ended; or that the log ended (deleted, or truncated to nothing) after the one named. Its codec,
// and the writer that keeps it for one claimed database.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "db/wal_reader.h"

namespace varno::db::wal {

struct Record {
  enum State : std::uint32_t { Live = 1, Ended = 2 } state = Live;
  Identity id;
  std::uint32_t page_size = 0;
  std::uint32_t frames = 0;    // frames up to and with the last synced commit
  std::uint32_t previous = 0;  // the same count at the commit before it (0 when that was another log's)
};

enum class RecordRead { Absent, Unreadable, Read };

RecordRead read_record_file(const std::string& path, Record& out);

// One claimed database of this process: where its record lies and the descriptor it is written through.
// Writers of several processes take an exclusive lock on the record file around each read-and-write, and
// a count never goes back (both asserted in debug builds).
class RecordWriter {
 public:
  explicit RecordWriter(std::string record_path) : path_(std::move(record_path)) {}

  // Whether the record can be written: an existing one is opened for writing now, and for a missing one
  // the folder must take a new file. Answers the error when not; nothing is created either way.
  std::error_code check_writable();

  // The record names this log, on storage before the caller goes on: a new log header before it is
  // written, or a log found sound before SQLite replays it. Answers false when the record cannot be
  // written (the caller then writes or replays nothing), and the OS error in `why` when given.
  bool name(const Record& r, std::error_code* why = nullptr);

  // A commit's frames are on storage: the record names the log they went to (a log that this process
  // commits to is the file's own, whoever began it) and counts them; never back to a log that came
  // before the one it names, nor to fewer frames of the same log. Written without a sync, but for the
  // first count of a log that this writer has not named on storage (one another process began): a power
  // cut could otherwise take every count of it and leave the record at an earlier log. Answers false when
  // the record could not be written.
  bool count(const Record& r);

  // The log is gone: nothing of it can be replayed any more.
  void end();

 private:
  // `decide` answers the record to write, given the one there now (or null), or nothing to leave it.
  // When a write goes to storage: always, or only when the record then names a log other than on_storage_.
  enum class Sync { Always, NewLog };
  template <class Decide>
  bool write(Sync sync, Decide decide, std::error_code* why = nullptr);
  bool open_file();

  const std::string path_;
  std::mutex mu_;
  int fd_ = -1;  // kept for the life of the process
  bool created_ = false;
  bool locked_ = false;                 // this writer holds the record file's lock
  std::optional<Identity> on_storage_;  // the log this writer last put on storage as the record's
};

}  // namespace varno::db::wal
