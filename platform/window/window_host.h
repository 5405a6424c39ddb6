// The window host (SDL2). The program runs in a process of its own (linked_host.h); this process
// shows it and takes a person's input: the window opens when the BIOS sets a graphics mode and
// closes at text mode, each frame is presented when the beam reaches its top line, and the
// window's pointer, buttons and keys become the input of the next retrace, which the program
// asks for there. Meanwhile the pacer holds the program to the wall clock.
//
// This process writes the session (session.h) as it takes the input, and keeps the snapshots
// the program parks. The window's own keys never reach the program: F9 goes back five seconds of
// play for each press, at once, by waking the newest snapshot before that point (the window
// stays as it is); F7 and F8 change the speed of model time against the wall clock; F12 saves a
// screenshot; F11 and Alt+Enter switch to full screen.
#pragma once

#include <memory>
#include <string>

#include "platform/host/host_runtime.h"
#include "platform/pc/host.h"

namespace pc {

// Starts the process that shows the program and returns, in the program's process, the host the
// program runs under. The showing process never returns from here: it ends with the program's
// status.
std::unique_ptr<Host> make_window_host(const HostStart& start, std::string& error);

}  // namespace pc
