// The process-wide task runtime.
#include "core/runtime.h"

#include <algorithm>
#include <thread>

namespace varno {

asio::thread_pool& runtime() {
  static auto* pool = new asio::thread_pool(std::max<unsigned>(16, std::thread::hardware_concurrency()));
  return *pool;
}

}  // namespace varno
