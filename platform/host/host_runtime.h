// Runs a DOS program inside the model of the PC: reads the host options, finds the program's
// data file, builds the machine and the host that shows it, runs the program's main, and takes
// the host down again on the normal exit path (return from main or exit()).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host_options.h"
#include "platform/host/program_info.h"
#include "platform/host/session.h"
#include "platform/pc/host.h"

namespace pc {

// What a host is made from. It lives as long as the process.
struct HostStart {
  HostOptions options;
  std::string program;                    // the program's file name
  std::vector<std::string> command_line;  // as the process was started, argv[0] first
  // The program's own arguments (not the host options) as the program receives them: from the
  // command line, or from the script it replays.
  std::vector<std::string> program_args;
  std::optional<int64_t> calendar;  // where the calendar clock starts, when fixed
  Script replay;                    // --replay: what the page plays beside the person's input
  std::optional<ResumePlan> resume;
};

using ProgramMain = int (*)(int argc, char** argv);
// Makes the window host; nothing (with `error` set) when none can be made.
using WindowHostFactory = std::unique_ptr<Host> (*)(const HostStart& start, std::string& error);

// The window host (platform/window/) and the browser host (platform/browser/), in the builds
// that have them.
std::unique_ptr<Host> make_window_host(const HostStart& start, std::string& error);
std::unique_ptr<Host> make_browser_host(const HostStart& start, std::string& error);

// `window` is null in a build without the window host; such a build runs headless only.
// `info` is what the program's build says about it (its version and data file).
int run_dos_program(int argc, char** argv, ProgramMain program, WindowHostFactory window, const ProgramInfo& info);

}  // namespace pc
