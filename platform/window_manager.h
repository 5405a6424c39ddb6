// Whether a window manager looks after a window (kept apart from the window host, whose names
// the X headers' macros would clash with).
#pragma once

#include <SDL.h>

namespace pc {

// True when the desktop has a window manager that follows its rules (it names itself on the
// root window), or when the window is not on X at all (a Wayland compositor always manages).
bool window_manager_present(SDL_Window* window);

}  // namespace pc
