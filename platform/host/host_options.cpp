/*
 * Reads the host's options (--name or --name=value) out of the program's arguments and leaves
 * every other argument to the program. parse_host_options checks each option as it comes: no
 * repeats, only known names, and a value only where one is wanted. It turns speeds, frame lists,
 * limits and seeds into numbers. Once every argument is read, it checks how the options combine.
 * frame_selected answers the --frame-select list for a frame, and make_paths_absolute anchors the
 * file options to a folder.
 */
#include "platform/host/host_options.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/host/script.h"

namespace pc {

namespace {

// Only the browser build has a page to replay a script on beside the person's input (--replay);
// the page gives the option itself, so it stays out of the list --help shows, which is the same
// in every build.
#ifdef __EMSCRIPTEN__
constexpr bool PAGE_REPLAY = true;
#else
// Outside the browser build, a --replay argument falls through to the unknown-option error in
// parse_host_options.
constexpr bool PAGE_REPLAY = false;
#endif

// "1,5,10-20": single frames and inclusive ranges.
bool parse_frame_list(std::string_view text, std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
  // Each comma-separated item splits at its first dash. "1,5,10-20" appends (1,1), (5,5) and
  // (10,20). "20-10" fails because last < first. On failure, ranges already appended stay in
  // `ranges`, but the caller then gives up on all the options.
  while (true) {
    size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    size_t dash = item.find('-');
    auto first = parse_decimal(item.substr(0, dash), SCRIPT_MAX_FRAME);
    auto last = dash == std::string_view::npos ? first : parse_decimal(item.substr(dash + 1), SCRIPT_MAX_FRAME);
    if (!first || !last || *last < *first) return false;
    ranges.emplace_back(*first, *last);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// A plain decimal number (digits, at most one point) within the speed range.
std::optional<double> parse_speed(std::string_view text) {
  // The 12-character cap and the character check run before strtod, so a sign, an exponent or
  // spaces never reach it. "5." and ".5" pass, and a lone "." is refused.
  if (text.empty() || text.size() > 12) return std::nullopt;
  int points = 0;
  for (char c : text) {
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  if (points > 1 || text == ".") return std::nullopt;
  double value = std::strtod(std::string(text).c_str(), nullptr);
  // "0.5" gives 0.5 and is kept if it lies within [MIN_SPEED, MAX_SPEED]. A number outside that
  // range is refused here rather than clamped.
  if (value < MIN_SPEED || value > MAX_SPEED) return std::nullopt;
  return value;
}

}  // namespace

// The ranges are inclusive, and an empty list selects every frame. With {(1,1),(10,20)}, frame 15
// is selected and frame 2 is not.
bool HostOptions::frame_selected(uint64_t frame) const {
  if (frame_select.empty()) return true;
  for (const auto& [first, last] : frame_select) {
    if (frame >= first && frame <= last) return true;
  }
  return false;
}

// Returns a string literal, so a caller may keep the pointer for the whole run.
const char* host_options_help() {
  return "Host options (each --name or --name=value; the program receives them unchanged):\n"
         "  --headless           no window: virtual time, input from --script only\n"
         "  --script=FILE        headless input: lines such as 'at 10 move 160 120',\n"
         "                       'at 12 press left', 'at 14 release left', 'at 20 key Escape'\n"
         "  --frames=DIR         write each frame shown in a graphics mode as DIR/frame-NNNNNN.png\n"
         "  --frame-select=LIST  write only these frames, e.g. 1,5,10-20\n"
         "  --frame-limit=N      headless: end the run after frame N (default 252000)\n"
         "  --record=FILE        write the session as a script into FILE (the window keeps\n"
         "                       each session in the user's state folder in any case)\n"
         "  --resume             window: replay the last session, then play on from where it\n"
         "                       stopped; --resume=FILE the session or script in FILE\n"
         "  --speed=F            window: model time runs F times the wall clock (0.25 to 8)\n"
         "  --system-pointer     window: keep the system's pointer over the picture\n"
         "  --seed=N             the calendar starts at N seconds, so time(NULL) and the random\n"
         "                       numbers seeded from it repeat (headless default: the script's\n"
         "                       seed, else 0; window default: the real clock)\n"
         "  --help               the program's own usage text, then this list\n"
         "  --version            the program's name and version\n"
         "Headless exit statuses: 3 when the script is spent while the program waits for input,\n"
         "4 past the frame limit; 2 for a bad option or script.\n";
}

// Starts at argv[1], so the executable's name is never read. An argument without a leading "--"
// (including "-x") is skipped. A bare "--" has size 2, so it gets through and is refused as an
// unknown option.
std::optional<HostOptions> parse_host_options(int argc, const char* const* argv, std::string& error) {
  HostOptions options;
  std::vector<std::string> seen;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.size() < 2 || arg[0] != '-' || arg[1] != '-') continue;  // the program's own
    // The name ends at the first '='. "--seed=" has a value, but the value is empty.
    size_t equals = arg.find('=');
    std::string name(arg.substr(0, equals));
    bool has_value = equals != std::string_view::npos;
    std::string_view value = has_value ? arg.substr(equals + 1) : std::string_view();
    // Repeats are caught by name before the name is checked as known. So "--resume --resume=FILE"
    // is refused, and a repeated unknown option is reported as given twice.
    for (const std::string& s : seen) {
      if (s == name) {
        error = name + " is given twice";
        return std::nullopt;
      }
    }
    seen.push_back(name);

    bool flag = name == "--headless" || name == "--help" || name == "--version" || name == "--system-pointer";
    bool optional_value = name == "--resume";
    bool known = flag || optional_value || name == "--script" || name == "--frames" || name == "--frame-select" ||
                 name == "--frame-limit" || name == "--record" || name == "--seed" || name == "--speed" ||
                 (PAGE_REPLAY && name == "--replay");
    if (!known) {
      error = "unknown option " + std::string(arg) + " (--help lists the host options)";
      return std::nullopt;
    }
    if (flag && has_value) {
      error = name + " takes no value";
      return std::nullopt;
    }
    // For --resume, only "--resume=" with nothing after it fails; a bare --resume passes. Every
    // other non-flag fails when the '=' is missing or the value is empty.
    if (!flag && (optional_value ? has_value && value.empty() : !has_value || value.empty())) {
      error = name + " needs a value: " + name + "=...";
      return std::nullopt;
    }
    if (name == "--headless") {
      options.headless = true;
    } else if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--script") {
      options.script = value;
    } else if (name == "--replay") {
      options.replay = value;
    } else if (name == "--frames") {
      options.frames_dir = value;
    } else if (name == "--record") {
      options.record = value;
    } else if (name == "--system-pointer") {
      options.system_pointer = true;
    } else if (name == "--resume") {
      // A bare --resume leaves resume_file empty.
      options.resume = true;
      options.resume_file = value;
    } else if (name == "--speed") {
      auto speed = parse_speed(value);
      if (!speed) {
        error = "--speed wants a number from 0.25 to 8, such as 0.5 or 2, not '" + std::string(value) + "'";
        return std::nullopt;
      }
      options.speed = *speed;
    } else if (name == "--frame-select") {
      if (!parse_frame_list(value, options.frame_select)) {
        error = "--frame-select wants frame numbers and ranges such as 1,5,10-20, not '" + std::string(value) + "'";
        return std::nullopt;
      }
    } else if (name == "--frame-limit") {
      auto limit = parse_decimal(value, SCRIPT_MAX_FRAME);
      if (!limit) {
        error = "--frame-limit wants a frame number (0 to " + std::to_string(SCRIPT_MAX_FRAME) + "), not '" +
                std::string(value) + "'";
        return std::nullopt;
      }
      options.frame_limit = *limit;
    } else if (name == "--seed") {
      auto seed = parse_decimal(value, SCRIPT_MAX_SEED);
      if (!seed) {
        error = "--seed wants seconds (0 to " + std::to_string(SCRIPT_MAX_SEED) + "), not '" + std::string(value) + "'";
        return std::nullopt;
      }
      options.seed = static_cast<int64_t>(*seed);
    }
  }
  // The combinations are checked only after every argument is read, so the order of the arguments
  // does not matter. Only the first conflict found is reported.
  if (!options.script.empty() && !options.headless) {
    error = "--script needs --headless (a window takes its input from the person)";
    return std::nullopt;
  }
  // When both --headless and --resume come with --replay, the message names --headless.
  if (!options.replay.empty() && (options.headless || options.resume)) {
    error = std::string(options.headless ? "--headless" : "--resume") +
            " cannot go with --replay, the page's replay beside the person's input";
    return std::nullopt;
  }
  if (options.resume && options.headless) {
    error = "--resume takes a session over in the window; headless, replay it with --script=FILE";
    return std::nullopt;
  }
  if (options.resume && (!options.record.empty() || options.seed)) {
    error = std::string(options.seed ? "--seed" : "--record") +
            " cannot go with --resume: the session goes on in its own script, with its own seed";
    return std::nullopt;
  }
  if (!options.frame_select.empty() && options.frames_dir.empty()) {
    error = "--frame-select needs --frames=DIR";
    return std::nullopt;
  }
  return options;
}

// Empty paths and absolute paths are left alone. A relative path is joined to `folder`:
// "data/a.txt" with folder "/work" becomes "/work/data/a.txt".
void make_paths_absolute(HostOptions& options, const std::string& folder) {
  for (std::string* path :
       {&options.script, &options.replay, &options.frames_dir, &options.record, &options.resume_file}) {
    if (!path->empty() && std::filesystem::path(*path).is_relative()) {
      *path = (std::filesystem::path(folder) / *path).string();
    }
  }
}

}  // namespace pc
