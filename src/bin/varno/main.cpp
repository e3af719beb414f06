// varno: the desktop program's entry; everything happens in run(), inside the GTK shell when the build
// has one, else in the windowless one.
#include "app/run.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// glibc gives each thread that allocates under contention an arena of its own and keeps what is freed in
// it. A report of a large shop builds its answer on whichever pool thread runs it, so after a few reports
// every thread held hundreds of megabytes it no longer used (566 MB resident after the reports screen's
// tabs on a million sales, 270 MB with two arenas). Two arenas are enough for a program whose threads
// mostly wait on SQLite.
void limit_allocator_arenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 2);
#endif
}
}  // namespace

#if defined(VARNO_HAVE_PLATFORM) && __has_include("platform/shell.h")
#include "platform/shell.h"
int main(int argc, char** argv) {
  limit_allocator_arenas();
  return varno::run(argc, argv, varno::platform::run_shell);
}
#else
#include "platform/headless_shell.h"
int main(int argc, char** argv) {
  limit_allocator_arenas();
  return varno::run(argc, argv, varno::run_headless);
}
#endif
