// The multi-threaded task runtime on which every command and the hourly backup run.
#pragma once

#include <asio/thread_pool.hpp>

namespace varno {

// Created at first use with at least 16 threads (some commands block on a dialog or on SQLite's busy
// time-out, so the pool must not be as small as the core count).
asio::thread_pool& runtime();

}  // namespace varno
