#include "platform/window/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace pc {

namespace {

// While one lives, an X error is let pass instead of ending the program, as Xlib's default
// handler does; the failed call's own result tells the caller. The display is synchronised on
// both sides, so that errors of requests made before go to the handler they were made under, and
// errors of requests made meanwhile come back before the previous handler is restored.
class XErrorsLetPass {
 public:
  explicit XErrorsLetPass(Display* display) : display_(display) {
    XSync(display_, False);
    previous_ = XSetErrorHandler(let_pass);
  }
  ~XErrorsLetPass() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  XErrorsLetPass(const XErrorsLetPass&) = delete;
  XErrorsLetPass& operator=(const XErrorsLetPass&) = delete;

 private:
  static int let_pass(Display*, XErrorEvent*) { return 0; }

  Display* display_;
  XErrorHandler previous_ = nullptr;
};

// The one window that `window`'s property `check` names, or None: when the property is missing,
// holds something else, or `window` does not exist (a BadWindow error, let pass by the caller).
Window named_window(Display* display, Window window, Atom check) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  Window named = None;
  bool read = XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left,
                                 &data) == Success;
  if (read && type == XA_WINDOW && format == 32 && count == 1) named = *reinterpret_cast<const unsigned long*>(data);
  if (data) XFree(data);
  return named;
}

}  // namespace

bool x11_window_manager_present(void* x_display) {
  Display* display = static_cast<Display*>(x_display);
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  // A manager that quit leaves the root naming its check window, gone with it, or taken since by
  // another window under the same id: only a window that names itself back is a manager's.
  XErrorsLetPass errors(display);
  Window named = named_window(display, DefaultRootWindow(display), check);
  return named != None && named_window(display, named, check) == named;
}

}  // namespace pc
