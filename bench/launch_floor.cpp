// The floor under the window's launch and memory figures: the least a WebKitGTK program can do to show a
// page, set up as the program sets up its own window (the same GL settings, drawing without layers, the
// same window size), showing one line of text. It prints the milliseconds from its own process start (read
// from /proc as bench/bench_launch.mjs reads the program's) to the second animation frame after the page's
// script runs, the frame that first paints the line, and exits; with --stay it keeps the window open until
// it is killed, for bench/bench_memory.mjs to read its processes' memory.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/launch_floor [--stay]
#include <gtk/gtk.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

bool stay = false;

// Milliseconds since this process started, on the boot clock that /proc's start times count on.
double since_process_start_ms() {
  std::ifstream stat("/proc/self/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  // The 20th field after the command's name: the start time in clock ticks.
  for (int i = 0; i < 20; ++i) fields >> field;
  const double start_s = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - start_s) * 1e3;
}

void on_painted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  std::printf("painted %.1f ms after the process start\n", since_process_start_ms());
  std::fflush(stdout);
  if (!stay) std::exit(0);
}

constexpr const char* kPage =
    "<!doctype html><html><body style='font: 14px sans-serif'><p>Varno · Варно</p><script>"
    "requestAnimationFrame(() => requestAnimationFrame(() => webkit.messageHandlers.painted.postMessage('')))"
    "</script></body></html>";

}  // namespace

int main(int argc, char** argv) {
  stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
  // As the program's own window: no GL of GTK's or of the DMA-BUF renderer unless the environment asks.
  setenv("GDK_GL", "disable", 0);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  gtk_init(&argc, &argv);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "painted");
  g_signal_connect(content, "script-message-received::painted", G_CALLBACK(on_painted), nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
  gtk_main();
  return 0;
}
