// Starting the program again after a restore: the new start re-executes this process, and reaps the web
// engine's helper processes that the previous start left behind as its children.
#pragma once

#include <string>
#include <vector>

namespace varno::platform {

// Gives every child this process inherited through exec a watch, so the main loop reaps each as it ends.
// Call once GTK is set up, before the window is made.
void watch_inherited_children();

// Re-executes the program with `arguments` (its argv as given). Returns only when that failed, after
// logging why; the caller then exits with 1.
void start_again(const std::vector<std::string>& arguments);

}  // namespace varno::platform
