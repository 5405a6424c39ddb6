// Whether a window manager looks after the windows of an X display (kept apart from the window
// host, whose names the X headers' macros would clash with).
#pragma once

namespace pc {

// True when the X display (an Xlib Display*) has a window manager that follows the desktop's
// rules: one names itself on the root window.
bool x11_window_manager_present(void* display);

}  // namespace pc
