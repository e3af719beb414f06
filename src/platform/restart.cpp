// A restart's two halves: the re-execution at the end of a run, and the reaping of the children the
// previous run handed over to the new one.
#include "platform/restart.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include <fmt/format.h>

#include "core/log.h"
#include "platform/shell.h"

namespace varno::platform {

// A restart re-executes this process while the web engine's helper processes of the previous start are still
// ending; they stay its children. Nothing in the new start knows them, so each gets a child watch here: the
// main loop reaps them as they end instead of leaving zombies behind until the program exits.
void watch_inherited_children() {
  // exec leaves one thread, and the children of the threads it ended are handed to it: this one list
  // holds every child the new start has (none on a first start).
  const pid_t self = getpid();
  std::ifstream children(fmt::format("/proc/{}/task/{}/children", self, self));
  for (long pid = 0; children >> pid;)
    g_child_watch_add(
        static_cast<GPid>(pid), [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
}

void start_again(const std::vector<std::string>& arguments) {
  std::vector<char*> again;
  for (const std::string& a : arguments) again.push_back(const_cast<char*>(a.c_str()));
  again.push_back(nullptr);
  std::fflush(nullptr);
  execv("/proc/self/exe", again.data());
  log::error(kShellLogTarget, "[FIX:restore] the program could not start again", {{"error", g_strerror(errno)}});
}

}  // namespace varno::platform
