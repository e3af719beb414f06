// varno: the desktop program's entry; everything happens in run(), inside the GTK shell when the build
// has one, else in the windowless one. The allocator is limited before GTK and WebKit start their threads;
// a write past the file-size limit fails instead of killing the program.
#include "app/run.h"
#include "core/runtime.h"

#if defined(VARNO_HAVE_PLATFORM) && __has_include("platform/shell.h")
#include "platform/shell.h"
int main(int argc, char** argv) {
  varno::ignore_file_size_signal();
  varno::limit_allocator_arenas();
  return varno::run(argc, argv, varno::platform::run_shell, varno::platform::take_toolkit_options);
}
#else
#include "platform/headless_shell.h"
int main(int argc, char** argv) {
  varno::ignore_file_size_signal();
  varno::limit_allocator_arenas();
  return varno::run(argc, argv, varno::run_headless);
}
#endif
