#include "platform/window/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace pc {

bool x11_window_manager_present(void* x_display) {
  Display* display = static_cast<Display*>(x_display);
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  bool present = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &left, &data) == Success &&
                 type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return present;
}

}  // namespace pc
