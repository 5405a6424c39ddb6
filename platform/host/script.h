// Input scripts: what a person does with the mouse and the keyboard, frame by frame, as text.
// A headless run reads one (--script=FILE); a window run can write one (--record=FILE).
//
//   # a comment: from a word that begins with '#' to the end of the line, on a line of its
//   # own or after an instruction (but "key #" is the key '#')
//   seed 1700000000        the calendar start, for srand(time(NULL)) (optional, before any event)
//   arg /bC                one of the program's own arguments, in order (optional, before any
//                          event; a byte outside '!'..'~', '%' and '#' written as %XX)
//   at 10 move 160 120     pointer to screen pixel (160, 120) of the current mode
//   at 12 press left       left, right or middle
//   at 14 release left
//   at 20 key Escape       a named key, or one printable character: key a, key ?, key F1
//   at 99 close            the window is closed
//   at 120 check 9e3779b97f4a7c15   the digest of frame 120 as shown (frame_digest); a replay
//                          that shows another picture there is refused
//
// Frames count vertical retraces since the machine started; they never go down.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/keyboard.h"

namespace pc {

enum class ScriptAction : uint8_t { Move, Press, Release, Key, Close };

struct ScriptEvent {
  uint64_t frame = 0;
  ScriptAction action = ScriptAction::Move;
  int x = 0, y = 0;  // Move: screen pixels
  int button = 0;    // Press, Release: 0 left, 1 right, 2 middle
  Keystroke key;     // Key
  int line = 0;      // the line it was read from (0 when not read); not part of the event
  bool operator==(const ScriptEvent& o) const {
    return frame == o.frame && action == o.action && x == o.x && y == o.y && button == o.button &&
           key.ascii == o.key.ascii && key.scan == o.key.scan;
  }
};

// A check line: the digest of the picture shown at a frame, and the line it was read from.
struct ScriptCheck {
  uint64_t frame = 0;
  uint64_t digest = 0;
  int line = 0;
};

struct Script {
  std::optional<int64_t> seed;
  // The program's own arguments when the script recorded them; nothing for older scripts.
  std::optional<std::vector<std::string>> args;
  std::vector<ScriptEvent> events;
  std::vector<ScriptCheck> checks;
  // The last frame any line names (0 when none does): how far the session ran.
  uint64_t last_frame() const;
};

// Limits of the numbers a script may hold.
constexpr uint64_t SCRIPT_MAX_FRAME = 1'000'000'000;
constexpr int SCRIPT_MAX_COORDINATE = 4096;
constexpr int64_t SCRIPT_MAX_SEED = int64_t(1) << 40;
constexpr size_t SCRIPT_MAX_LINE = 200;
// The most a script file may hold: far more than an hour of play records, little enough to read
// whole into memory, in a browser too. A larger file is refused without reading it through.
constexpr size_t SCRIPT_MAX_BYTES = size_t(64) << 20;

// A decimal number of digits only (no sign, no spaces), not above `max`; the numbers of scripts
// and of the host options.
std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t max);

// Reads the whole script file at `path` into `text`. On a fault (no such file, not readable,
// more than SCRIPT_MAX_BYTES) returns false and sets `error` to one line naming the file, which
// `what` describes ("the script", "the session script").
bool read_script_file(const std::string& path, std::string& text, std::string& error,
                      std::string_view what = "the script");

// Parses a whole script. On a fault, returns nothing and sets `error` to one line naming the
// source and the line: "NAME:LINE: what is wrong".
std::optional<Script> parse_script(std::string_view text, std::string_view name, std::string& error);

// One line of a script, without the newline.
std::string format_seed(int64_t seed);
std::string format_arg(std::string_view arg);
std::string format_event(const ScriptEvent& event);
std::string format_check(uint64_t frame, uint64_t digest);

// The script name of a keystroke ("a", "Escape", "F1"), or nothing if the script format has no
// name for it.
std::optional<std::string> key_name(Keystroke key);
std::optional<Keystroke> key_from_name(std::string_view name);

}  // namespace pc
