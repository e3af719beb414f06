// run_on_main over GLib's default main context.
#include "platform/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace varno::platform {

namespace {
// Starts as the id of no thread, so until mark_main_thread has run, on_main_thread is false on
// every thread.
std::atomic<std::thread::id> g_main_thread{};
}

void mark_main_thread() { g_main_thread = std::this_thread::get_id(); }

bool on_main_thread() { return g_main_thread.load() == std::this_thread::get_id(); }

void run_on_main(std::function<void()> fn) {
  if (on_main_thread()) {
    fn();
    return;
  }
  // Moved to the heap because the loop may run it after this call has returned; the destroy
  // callback frees it once the single run is over.
  auto* task = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace varno::platform
