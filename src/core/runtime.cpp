// The process-wide task runtime.
#include "core/runtime.h"

#include <signal.h>

#include <algorithm>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace varno {

void limit_allocator_arenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 2);
#endif
}

void ignore_file_size_signal() { signal(SIGXFSZ, SIG_IGN); }

void release_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Built once, even if several threads call first together, and never destroyed, so exit does not
// wait for its threads. Four cores give 16 threads, 32 cores give 32.
asio::thread_pool& runtime() {
  static auto* pool = [] {
    limit_allocator_arenas();
    return new asio::thread_pool(std::max<unsigned>(16, std::thread::hardware_concurrency()));
  }();
  return *pool;
}

}  // namespace varno
