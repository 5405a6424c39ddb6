/* Names a window on the root window's _NET_SUPPORTING_WM_CHECK, with the type a window manager
 * gives it (WINDOW; xprop can only write numbers), as a manager does for its check window.
 * Usage: wm_check WINDOW-ID */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char* argv[]) {
  if (argc != 2) {
    fprintf(stderr, "usage: wm_check WINDOW-ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "wm_check: no display\n");
    return 1;
  }
  Window named = (Window)strtoul(argv[1], NULL, 0);
  XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                  XA_WINDOW, 32, PropModeReplace, (unsigned char*)&named, 1);
  XCloseDisplay(display);
  return 0;
}
