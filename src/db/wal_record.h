// The record of a database's write-ahead log ("{db}-wal-id"): which log is the file's own (its header's
// checkpoint sequence and salts), how many of its frames a commit has synced; or that the log ended (deleted, or
// truncated to nothing) after the one named. Its codec, and the writer that keeps it for one claimed database.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "db/wal_reader.h"

namespace varno::db::wal {

struct Record {
  enum State : std::uint32_t { Live = 1, Ended = 2 } state = Live;
  Identity id;
  std::uint32_t page_size = 0;
  std::uint32_t frames = 0;  // frames up to and with the last synced commit
};

enum class RecordRead { Absent, Unreadable, Read };

RecordRead read_record_file(const std::string& path, Record& out);

// One claimed database of this process: where its record lies and the descriptor it is written through.
// Writers of several processes take an exclusive lock on the record file around each read-and-write.
class RecordWriter {
 public:
  explicit RecordWriter(std::string record_path) : path_(std::move(record_path)) {}

  // A new log header: the record names it, on storage before the header is written. Answers false when
  // the record cannot be written (the header is then not written either).
  bool announce(const Record& r);

  // A commit's frames are on storage: the count rises, for the log the record names only.
  void count(const Record& r);

  // The log is gone: nothing of it can be replayed any more.
  void end();

 private:
  template <class Decide>
  bool write(const Record& wanted, bool durable, Decide decide);
  bool open_file();

  const std::string path_;
  std::mutex mu_;
  int fd_ = -1;  // kept for the life of the process
  bool created_ = false;
};

}  // namespace varno::db::wal
