/* What the program's window shows over its start, as a person would see it: starts the command given (the
 * program, with its environment), then samples the screen every 10 ms and prints, in ms from the start,
 * when the window "Varno POS" was mapped, when its first frame was drawn (any pixel of it not black),
 * when the start-up notice showed (a white card in the middle of the page's background) and when the login
 * screen did (the login rail's colour at its left). Ends the program once the login screen is up, or after
 * the timeout. Not a test: it prints its figures and asserts nothing.
 *
 *   window_frames <timeout s> <program> [args...]     (under X, e.g. xvfb-run -a -s "-screen 0 1920x1080x24") */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static Window find_window(Display* d, Window w) {
  char* name = NULL;
  if (XFetchName(d, w, &name) && name) {
    int hit = strcmp(name, "Varno POS") == 0;
    XFree(name);
    if (hit) return w;
  }
  Window root, parent, *kids = NULL;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = find_window(d, kids[i]);
    if (kids) XFree(kids);
  }
  return found;
}

static int near(unsigned long px, int r, int g, int b) {
  int pr = (px >> 16) & 0xff, pg = (px >> 8) & 0xff, pb = px & 0xff;
  return abs(pr - r) < 8 && abs(pg - g) < 8 && abs(pb - b) < 8;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: window_frames <timeout s> <program> [args...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "no display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  const double timeout = atof(argv[1]) * 1e3, t0 = now_ms();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  double mapped = -1, drawn = -1, notice = -1, login = -1;
  Window win = 0;
  while (now_ms() - t0 < timeout && login < 0) {
    if (!win) win = find_window(d, DefaultRootWindow(d));
    XWindowAttributes a;
    if (win && XGetWindowAttributes(d, win, &a) && a.map_state == IsViewable) {
      if (mapped < 0) mapped = now_ms() - t0;
      int x, y;
      Window ignored;
      XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &x, &y, &ignored);
      XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, a.width, a.height, AllPlanes, ZPixmap);
      if (img) {
        int lit = 0;
        for (int py = 0; py < a.height && !lit; py += 16)
          for (int px = 0; px < a.width && !lit; px += 16) lit = (XGetPixel(img, px, py) & 0xffffff) != 0;
        const double t = now_ms() - t0;
        if (lit && drawn < 0) drawn = t;
        if (notice < 0 && near(XGetPixel(img, a.width / 2, a.height / 2), 255, 255, 255) &&
            near(XGetPixel(img, 10, 10), 0xf0, 0xf4, 0xf8))
          notice = t;
        if (near(XGetPixel(img, 60, a.height / 2), 0x14, 0x22, 0x3d)) login = t;
        XDestroyImage(img);
      }
    }
    usleep(10000);
  }
  printf("window mapped %.0f ms, first frame drawn %.0f ms, start-up notice %.0f ms, login screen %.0f ms\n", mapped,
         drawn, notice, login);
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  XCloseDisplay(d);
  return login < 0;
}
