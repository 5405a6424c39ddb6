// Runs a DOS program inside the model of the PC: reads the host options, builds the machine
// and the host that shows it, runs the program's main, and takes the host down again on the
// normal exit path (return from main or exit()).
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/host_options.h"

namespace pc {

using ProgramMain = int (*)(int argc, char** argv);
// Makes the window host; nothing (with `error` set) when none can be made.
using WindowHostFactory = std::unique_ptr<Host> (*)(const HostOptions& options, const std::string& program,
                                                    std::string& error);

// `window` is null in a build without the window host; such a build runs headless only.
int run_dos_program(int argc, char** argv, ProgramMain program, WindowHostFactory window);

}  // namespace pc
