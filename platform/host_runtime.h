// Runs a DOS program inside the model of the PC: reads the host options, finds the program's
// data file, builds the machine and the host that shows it, runs the program's main, and takes
// the host down again on the normal exit path (return from main or exit()).
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/host_options.h"
#include "platform/program_info.h"

namespace pc {

using ProgramMain = int (*)(int argc, char** argv);
// Makes the window host; nothing (with `error` set) when none can be made.
using WindowHostFactory = std::unique_ptr<Host> (*)(const HostOptions& options, const std::string& program,
                                                    std::string& error);

// `window` is null in a build without the window host; such a build runs headless only.
// `info` is what the program's build says about it (its version and data file).
int run_dos_program(int argc, char** argv, ProgramMain program, WindowHostFactory window, const ProgramInfo& info);

}  // namespace pc
