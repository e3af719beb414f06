// The file-system layer under SQLite that keeps the record of each claimed database's log: it sees the
// log's header being written, commit frames, syncs, truncation and deletion. Files that nobody claimed
// pass straight through it to SQLite's own file system.
//
// Order of the record's writes, so that a log a crash left is always recognised:
//   - a new log header: the record names it (durably) before the header is written;
//   - a commit's sync: the record's frame count rises after the log is on storage (never ahead of it),
//     durably for the first commit into a log that another process began;
//   - the log deleted or truncated to nothing: the record says so (durably) after the fact.
#pragma once

#include <memory>
#include <string>

struct sqlite3_vfs;

namespace varno::db::wal {

class RecordWriter;

// Makes the layer SQLite's default file system (once per process).
void install_layer();

// SQLite's own file system, under the layer.
sqlite3_vfs* underlying_vfs();

// A path as SQLite names the file it opens for it (absolute, links resolved).
std::string full_pathname(const std::string& path);

// From now on, every log SQLite opens under `wal_name` (as full_pathname gives it) keeps `writer`'s
// record. A name claimed already keeps its first writer.
void claim_log(const std::string& wal_name, std::shared_ptr<RecordWriter> writer);

}  // namespace varno::db::wal
