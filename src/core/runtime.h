// The multi-threaded task runtime on which every command and the hourly backup run.
#pragma once

#include <asio/thread_pool.hpp>

namespace varno {

// glibc gives each thread that allocates under contention an arena of its own and keeps what is freed in
// it. A report of a large shop builds its answer on whichever pool thread runs it, so after a few reports
// every thread held hundreds of megabytes it no longer used (566 MB resident after the reports screen's
// tabs on a million sales, 270 MB with two arenas), and a large answer built on a thread whose arena was
// cold paid for fresh pages each time (10,000 products: 300 ms through the dispatcher, 190 ms with two
// arenas). Two arenas are enough for a program whose threads mostly wait on SQLite. Called by runtime()
// before its threads start; a program that starts threads of its own earlier calls it first.
void limit_allocator_arenas();

// A write past the process's file-size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose default action ends the
// process, so a sale being written would die instead of being refused. Ignored, the write fails with EFBIG
// and SQLite answers its I/O error like any other failed write. Every program that writes the database
// calls this first thing in main.
void ignore_file_size_signal();

// Gives the heap's free pages back to the system. A large answer (a shop's product list, its stock report)
// passes through several copies on its way to the page; without this the freed copies stayed resident
// between answers, tens of megabytes each.
void release_free_memory();

// Created at first use with at least 16 threads (some commands block on a dialog or on SQLite's busy
// time-out, so the pool must not be as small as the core count).
asio::thread_pool& runtime();

}  // namespace varno
