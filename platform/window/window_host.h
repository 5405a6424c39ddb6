// The window host (SDL2): the window opens when the BIOS sets a graphics mode and closes at
// text mode, each frame is shown when the beam reaches its top line, and the window's pointer,
// buttons and keys become mouse driver events and BIOS keystrokes.
//
// Model time moves only where the program waits, as in a headless run; the host paces it
// against the wall clock once a frame, sleeping at each retrace until the wall clock has come as
// far (and setting its clock back when the program has fallen far behind, rather than racing).
// Input is handed to the machine at the start of the retrace after it happened, the moment a
// replay of the recorded script hands it over too, so the replay sees the same. The session's
// script is always written as it goes (session.h), and the window's own keys use it: F9 goes
// back five seconds by starting the program again and replaying the script up to there, F7
// and F8 change the speed of model time against the wall clock, F12 saves a screenshot, F11
// and Alt+Enter switch to full screen. None of them reaches the program.
#pragma once

#include <memory>
#include <string>

#include "platform/pc/host.h"
#include "platform/host/host_runtime.h"

namespace pc {

std::unique_ptr<Host> make_window_host(const HostStart& start, std::string& error);

}  // namespace pc
