#include "platform/gtk_window_icon.h"

#include "platform/window_icon.h"

namespace varno::platform {

// The program's mark from the bytes compiled in, at every size of the icon set: the window manager and the
// task bar show it whatever icon theme is installed, each at the size it draws. The images keep pointing
// at the constants, which live as long as the program.
void set_window_icon(GtkWindow* window) {
  GList* icons = nullptr;
  for (const auto& image : kWindowIcons)
    icons = g_list_append(icons, gdk_pixbuf_new_from_data(image.rgba, GDK_COLORSPACE_RGB, TRUE, 8, image.size,
                                                          image.size, image.size * 4, nullptr, nullptr));
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace varno::platform
