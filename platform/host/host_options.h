// The options a DOS program's host takes from the command line. They all have the form --name
// or --name=value: their second character is '-', which DOS-style option scans pass over, so
// the program's main receives them unchanged beside its own arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pc {

// The range of --speed and of the window's speed keys.
constexpr double MIN_SPEED = 0.25;
constexpr double MAX_SPEED = 8.0;

// A headless run that no limit ends would stop here: an hour of frames at 70 Hz.
constexpr uint64_t DEFAULT_FRAME_LIMIT = 252'000;
// A headless run whose script is spent ends once the screen has not changed for this many
// frames (a minute at 60 Hz): the program can then only be waiting for input.
constexpr uint64_t IDLE_FRAMES_AFTER_SCRIPT = 3'600;

// Exit statuses of the hosts themselves.
constexpr int EXIT_HOST_USAGE = 2;    // a bad host option or script
constexpr int EXIT_INPUT_SPENT = 3;   // the script is spent and the program waits for input
constexpr int EXIT_FRAME_LIMIT = 4;   // --frame-limit passed
constexpr int EXIT_CHECK_FAILED = 5;  // a replay shows another picture than a check line says
constexpr int EXIT_NO_DISPLAY = 255;  // no window can be opened
// The folder of the program's data file cannot be entered.
constexpr int EXIT_NO_DATA_FOLDER = 255;

struct HostOptions {
  bool headless = false;
  bool help = false;
  bool version = false;
  std::string script;      // --script=FILE
  std::string frames_dir;  // --frames=DIR
  // --frame-select=LIST: inclusive ranges of frame numbers to write; empty writes all.
  std::vector<std::pair<uint64_t, uint64_t>> frame_select;
  uint64_t frame_limit = DEFAULT_FRAME_LIMIT;
  std::string record;  // --record=FILE
  std::optional<int64_t> seed;
  // --replay=FILE, in the browser build only: the page plays the script in FILE in real time,
  // beside the person's input. The page gives it for its address's ?replay=.
  std::string replay;
  // --resume takes the last session over, --resume=FILE the script in FILE.
  bool resume = false;
  std::string resume_file;
  double speed = 1.0;           // --speed=F: model time against the wall clock, 0.25 to 8
  bool system_pointer = false;  // --system-pointer: the window keeps the system's pointer

  bool frame_selected(uint64_t frame) const;
};

// Reads the host options out of the command line (argv[1..]); arguments that do not start
// with "--" belong to the program. On a fault, returns nothing and sets `error`.
std::optional<HostOptions> parse_host_options(int argc, const char* const* argv, std::string& error);

// The list of host options, for --help.
const char* host_options_help();

// Makes the file and folder paths among the options absolute, taking relative ones from
// `folder`, so that they name the same places after the current folder changes.
void make_paths_absolute(HostOptions& options, const std::string& folder);

}  // namespace pc
