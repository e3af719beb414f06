// The window's icon, the program's mark compiled in at every size of the icon set.
#pragma once

#include <gtk/gtk.h>

namespace varno::platform {

// Gives the window the mark at each size, so the window manager and the task bar take the one they draw.
void set_window_icon(GtkWindow* window);

}  // namespace varno::platform
