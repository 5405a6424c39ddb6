// Whether a window manager looks after the windows of an X display (kept apart from the window
// host, whose names the X headers' macros would clash with).
#pragma once

namespace pc {

// True when the X display (an Xlib Display*) has a window manager that follows the desktop's
// rules: the root window names the manager's check window, and that window names itself. A
// window named on the root that no longer exists, or that does not name itself, is what a
// manager that quit leaves behind.
bool x11_window_manager_present(void* display);

}  // namespace pc
