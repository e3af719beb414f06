// The moments of a backup's and a restore's file work at which a test may change what lies at a name (a
// file swapped for a link, a FIFO or another file), to show that the program keeps to the files it opened.
// Nothing is called unless a test installs a watcher; the program itself never does.
#pragma once

#include <functional>
#include <string>

namespace varno::backup {

enum class FileStep {
  TemporaryMade,  // a temporary file exists, empty, in its private folder (`path`: the file)
  Installing,     // it is written and synced; its name is about to be checked and renamed (`path`: the file)
  ChosenOpened,   // the file chosen for a restore is open and checked; its copy is next (`path`: the chosen)
};

using FileStepWatcher = std::function<void(FileStep step, const std::string& path)>;

// Installs `watcher` (an empty one removes it). For tests.
void watch_file_steps(FileStepWatcher watcher);

// Tells the watcher, if there is one.
void file_step(FileStep step, const std::string& path);

}  // namespace varno::backup
