// Handing work to the GTK main thread from any thread: WebKit and GTK objects are touched only there.
#pragma once

#include <functional>

namespace varno::platform {

// Called once by the shell on the thread that will run the event loop.
void mark_main_thread();

// True on that thread.
bool on_main_thread();

// Runs `fn` on the main thread: at once when called there, else as soon as the event loop gets to it.
void run_on_main(std::function<void()> fn);

}  // namespace varno::platform
