/* Tells whether the X server shows a pointer where the pointer is now: "shown" when the cursor
 * image it draws has any pixel that is not fully transparent, "hidden" when it has none.
 * Usage: cursor_probe */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cursor_probe: no display\n");
    return 2;
  }
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) {
    fprintf(stderr, "cursor_probe: no XFIXES extension\n");
    return 2;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) {
    fprintf(stderr, "cursor_probe: no cursor image\n");
    return 2;
  }
  int visible = 0;
  for (long i = 0; i < (long)image->width * image->height; ++i) {
    /* ARGB, one pixel in each unsigned long */
    if ((image->pixels[i] >> 24 & 0xFF) != 0) visible = 1;
  }
  printf("%s %dx%d\n", visible ? "shown" : "hidden", image->width, image->height);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
