// Keeps a write-ahead log from being replayed into a file it does not belong to. Opening a database in WAL
// mode replays whatever "{db}-wal" holds, with no check that the log was written for this file or is its
// latest one: another shop's log copied beside it, or an older log of the same file put back, would be
// played over the data. The program therefore keeps a record of its own log beside the file ("{db}-wal-id":
// the salts and checkpoint sequence of the log's header, and how many frames of it were synced), written by
// a thin layer under SQLite at the moments the log changes identity (db/wal_layer.h), and compares the log
// with it before SQLite opens the file:
//   - the log the record names, with every commit it counted, is the file's own (the crash case);
//   - a log older than that (a log before the record's, the record's own cut back by more than the last
//     commit a power cut can take, or an ended log put back) is refused;
//   - anything else (no readable record, a log newer than the record's, one that another program began, one
//     whose last commit a power cut took) is replayed into a copy first (db/wal_trial.h) and refused when
//     the copy is not sound and this file's.
// A log whose replay would change nothing (every page it holds equals the file's) is harmless whatever the
// record says; that covers a crash between a record write and the header it announces.
#pragma once

#include <string>

namespace varno::db {

// Before the database file is opened by anything of this process (the first call also makes the layer
// SQLite's default file system; files that nobody claimed pass straight through it): checks that the record
// can be written and the log beside the file (as SQLite opens it, links resolved) against the record, then
// keeps the record for every connection of this process that opens the file. A log that another process
// holds open at the moment is that process's log of this file, and is not read. Throws AppError Internal (a
// sentence for the start-up dialog) when the record cannot be written (nothing is written), when the log
// could not be checked (every file left as it was), or when it is refused: the file keeps its bytes, and the
// log and its shared memory are set aside beside it as "{db}-wal.refused-{local date}" (and "-shm.", unless
// another process has that open). A log that is gone before its check (another start set it aside) is as
// none: the file opens as it is.
//
// With `restore_next` (a pending restore is about to replace the file), a log that would be checked in a
// copy is neither checked nor claimed, and the answer is true: the restore replays it into its archive of
// the file, and the caller claims the file again, without `restore_next`, once the restore is installed or
// given up. Otherwise the answer is false.
bool claim_write_ahead_log(const std::string& db_path, bool restore_next = false);

// The record's file beside a database.
std::string wal_record_path(const std::string& db_path);

}  // namespace varno::db
