// The window host (SDL2): model time follows the wall clock, the window opens when the BIOS
// sets a graphics mode and closes at text mode, each retrace shows the scanned-out frame, and
// the window's pointer, buttons and keys become mouse driver events and BIOS keystrokes.
//
// Input is handed to the machine at the start of the retrace after it happened, the moment a
// replay of the recorded script (--record) hands it over too, so the replay sees the same.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/host_options.h"

namespace pc {

std::unique_ptr<Host> make_window_host(const HostOptions& options, const std::string& program, std::string& error);

}  // namespace pc
