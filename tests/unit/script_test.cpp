// Input scripts and host options: what they accept, what they refuse and how they say so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/host/host_options.h"
#include "platform/host/script.h"

namespace {

using pc::ScriptAction;
using pc::ScriptEvent;

// Each builder sets the frame, the action and only the fields that action uses, so everything else
// in the ScriptEvent stays as default construction leaves it.
ScriptEvent Move(uint64_t frame, int x, int y) {
  ScriptEvent e;
  e.frame = frame;
  e.action = ScriptAction::Move;
  e.x = x;
  e.y = y;
  return e;
}
ScriptEvent Button(uint64_t frame, ScriptAction action, int button) {
  ScriptEvent e;
  e.frame = frame;
  e.action = action;
  e.button = button;
  return e;
}
ScriptEvent Key(uint64_t frame, uint8_t ascii, uint8_t scan) {
  ScriptEvent e;
  e.frame = frame;
  e.action = ScriptAction::Key;
  e.key = pc::Keystroke{ascii, scan};
  return e;
}

// One format_event line per event, so a failed comparison shows both lists as readable script text
// rather than as raw structs.
std::string Describe(const std::vector<ScriptEvent>& events) {
  std::string out;
  for (const ScriptEvent& e : events) out += pc::format_event(e) + "\n";
  return out;
}

// One script exercising every action along with the layout the reader tolerates: a comment line, a
// blank line, indentation, trailing spaces, a tab as separator, a carriage return just before the
// newline, and a key name in lower case.
TEST(Script, ReadsEveryAction) {
  const char* text =
      "# a test session\n"
      "seed 1700000000\n"
      "\n"
      "at 0 move 0 0\n"
      "  at 10 move 160 120   \n"
      "at 12\tpress left\r\n"
      "at 12 press right\n"
      "at 14 release left\n"
      "at 15 release middle\n"
      "at 20 key Escape\n"
      "at 20 key escape\n"
      "at 30 key a\n"
      "at 30 key #\n"
      "at 31 key F1\n"
      "at 32 key Space\n"
      "at 33 key PageDown\n"
      "at 40 close\n";
  std::string error;
  auto script = pc::parse_script(text, "s.txt", error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->seed, 1700000000);
  // Button numbers are left 0, right 1, middle 2. "Escape" and "escape" give the same keystroke,
  // so key names are matched without regard to case. A printable key such as 'a' or '#' carries
  // scan 0, while F1, PageDown and the other extended keys carry ascii 0.
  std::vector<ScriptEvent> want = {
      Move(0, 0, 0),
      Move(10, 160, 120),
      Button(12, ScriptAction::Press, 0),
      Button(12, ScriptAction::Press, 1),
      Button(14, ScriptAction::Release, 0),
      Button(15, ScriptAction::Release, 2),
      Key(20, 27, 0x01),
      Key(20, 27, 0x01),
      Key(30, 'a', 0),
      Key(30, '#', 0),
      Key(31, 0, 0x3B),
      Key(32, ' ', 0x39),
      Key(33, 0, 0x51),
  };
  // Close has no builder; only its frame and action are set.
  ScriptEvent close;
  close.frame = 40;
  close.action = ScriptAction::Close;
  want.push_back(close);
  EXPECT_EQ(Describe(script->events), Describe(want));
  // Beyond the textual comparison above, the events themselves must compare equal.
  EXPECT_TRUE(script->events == want);
}

// A word that begins with '#' starts a comment that runs to the end of the line, on a line of
// its own or after an instruction; only as the name of a key is it the key '#'. Each case is
// one line and what it reads as: the line written out again, or the error.
TEST(Script, CommentsRunFromAWordThatBeginsWithAHashToTheEndOfTheLine) {
  // `reads` holds either the parsed script written back out (seed text, then each event's text,
  // with no separators, since each case has at most one instruction) or the whole error message,
  // so one string covers both outcomes.
  struct CommentCase {
    const char* line;
    const char* reads;
  };
  const CommentCase cases[] = {
      {"at 10 move 160 120  # the pointer to (160, 120)", "at 10 move 160 120"},
      {"at 12 press left\t#left, right or middle", "at 12 press left"},
      {"at 14 release left #", "at 14 release left"},
      {"at 20 key a         # one printable character (a, A, 5, ?, #)...", "at 20 key a"},
      {"at 21 key #", "at 21 key #"},
      {"at 21 key # # the key '#', then a comment", "at 21 key #"},
      {"at 99 close # the window is closed", "at 99 close"},
      {"seed 1700000000     # optional", "seed 1700000000"},
      {"   # a comment line, indented", ""},
      {"at 10 move 160 # 120", "s:1: expected: at FRAME move X Y"},
      {"at 10 # move 160 120", "s:1: expected: at FRAME ACTION"},
      {"seed # 5", "s:1: expected: seed SECONDS"},
      {"at 21 key # a comment after no key", "s:1: expected: at FRAME key NAME"},
      {"at 21 key #note", "s:1: unknown key '#note' (a printable character, or a name such as Escape, Enter, F1, Up)"},
      {"at 10 move 160 120# not a word of its own", "s:1: expected: at FRAME move X Y"},
  };
  for (const CommentCase& c : cases) {
    std::string error;
    // The newline is appended because the parser refuses a last line that does not end in one.
    auto script = pc::parse_script(std::string(c.line) + "\n", "s", error);
    std::string reads = error;
    if (script) {
      // The seed is optional; without one, `reads` starts empty and holds only the event text.
      reads = script->seed ? pc::format_seed(*script->seed) : "";
      for (const ScriptEvent& e : script->events) reads += pc::format_event(e);
    }
    EXPECT_EQ(reads, c.reads) << c.line;
  }
}

// What the writers produce must parse back to identical events, including control characters with
// scan codes (13, 8, 9), extended keys with ascii 0 and a printable key with scan 0.
TEST(Script, RecordedLinesReadBackAsTheSameEvents) {
  const std::vector<ScriptEvent> events = {
      Move(3, 320, 240),
      Button(4, ScriptAction::Press, 2),
      Button(9, ScriptAction::Release, 2),
      Key(9, 13, 0x1C),
      Key(9, 8, 0x0E),
      Key(10, 9, 0x0F),
      Key(11, 0, 0x48),
      Key(11, 0, 0x86),
      Key(12, '~', 0),
  };
  std::string text = pc::format_seed(42) + "\n";
  for (const ScriptEvent& e : events) text += pc::format_event(e) + "\n";
  std::string error;
  auto script = pc::parse_script(text, "r", error);
  ASSERT_TRUE(script) << error << "\n" << text;
  EXPECT_EQ(script->seed, 42);
  EXPECT_EQ(Describe(script->events), Describe(events));
}

// key_from_name followed by key_name must give back each listed spelling exactly. The parser also
// accepts "escape", so a lower-case name read from a script is written back in this capitalised
// form.
TEST(Script, EveryNamedKeyHasOneName) {
  const char* names[] = {"Escape", "Enter",  "Backspace", "Tab",   "Space", "F1",   "F2",       "F3",     "F4",
                         "F5",     "F6",     "F7",        "F8",    "F9",    "F10",  "F11",      "F12",    "Home",
                         "Up",     "PageUp", "Left",      "Right", "End",   "Down", "PageDown", "Insert", "Delete"};
  for (const char* name : names) {
    auto key = pc::key_from_name(name);
    ASSERT_TRUE(key) << name;
    EXPECT_EQ(pc::key_name(*key), std::string(name));
  }
  EXPECT_EQ(pc::key_from_name("Up")->ascii, 0);  // extended: 0, then the scan code
  EXPECT_EQ(pc::key_from_name("Up")->scan, 0x48);
  // Unknown names, the empty string and a two-letter word are refused; only a single character or
  // a listed name is a key.
  EXPECT_FALSE(pc::key_from_name("Ctrl"));
  EXPECT_FALSE(pc::key_from_name(""));
  EXPECT_FALSE(pc::key_from_name("ab"));
}

// `error` is compared in full, including the "NAME:LINE:" prefix built from the name passed to
// parse_script.
struct BadScript {
  std::string text;
  std::string error;  // the whole message
};

TEST(Script, RefusesMalformedLinesNamingThem) {
  // Ranges: frames 0 to 1000000000, positions 0 to 4096, seeds 0 to 1099511627776. Ordering:
  // frames never decrease, check lines included (equal frames are allowed, as with the two at 12
  // above). A seed and any arg lines must come before the first event, and there is one seed at
  // most. A carriage return not directly before the newline is refused, as are control and
  // non-ASCII bytes. A line of 201 spaces fails on length, not on being blank.
  const BadScript cases[] = {
      {"at 1 jump 3\n", "s:1: unknown action 'jump' (move, press, release, key, close or check)"},
      {"# ok\nwait 5\n", "s:2: unknown word 'wait' (expected at, seed, arg or #)"},
      {"at -5 move 1 1\n", "s:1: '-5' is not a frame number (0 to 1000000000)"},
      {"at 99999999999999999999 close\n", "s:1: '99999999999999999999' is not a frame number (0 to 1000000000)"},
      {"at 1000000001 close\n", "s:1: '1000000001' is not a frame number (0 to 1000000000)"},
      {"at 1 move 5 -1\n", "s:1: '-1' is not a screen position (0 to 4096)"},
      {"at 1 move 5000 1\n", "s:1: '5000' is not a screen position (0 to 4096)"},
      {"at 1 move 5\n", "s:1: expected: at FRAME move X Y"},
      {"at 1 move 5 6 7\n", "s:1: expected: at FRAME move X Y"},
      {"at 1 press thumb\n", "s:1: unknown button 'thumb' (left, right or middle)"},
      {"at 1 key Ctrl\n", "s:1: unknown key 'Ctrl' (a printable character, or a name such as Escape, Enter, F1, Up)"},
      {"at 1 close now\n", "s:1: expected: at FRAME close"},
      {"at 1\n", "s:1: expected: at FRAME ACTION"},
      {"at 5 close\nat 4 close\n", "s:2: frame 4 comes after frame 5"},
      {"at 1 close", "s:1: the last line has no newline at its end"},
      {"at 1 close\nat 2 cl", "s:2: the last line has no newline at its end"},
      {"at 1 key \x01\n", "s:1: byte 0x01 is not text"},
      {"at 1 key a\0\n", ""},  // filled in below: a NUL byte
      {"at 1 key \xC3\xA9\n", "s:1: byte 0xC3 is not text"},
      {"at 1 close\rat 2 close\n", "s:1: byte 0x0D is not text"},
      {"seed 1\nseed 2\n", "s:2: a second seed"},
      {"at 1 close\nseed 2\n", "s:2: the seed must come before the first event"},
      {"seed x\n", "s:1: 'x' is not a seed (0 to 1099511627776)"},
      {std::string(201, ' ') + "\n", "s:1: line longer than 200 characters"},
      {"at 1 check 0123\n", "s:1: '0123' is not a digest (16 hexadecimal digits)"},
      {"at 1 check 0123456789abcdeg\n", "s:1: '0123456789abcdeg' is not a digest (16 hexadecimal digits)"},
      {"at 1 check\n", "s:1: expected: at FRAME check DIGEST"},
      {"at 9 check 0123456789abcdef\nat 8 key a\n", "s:2: frame 8 comes after frame 9"},
      {"at 9 key a\nat 8 check 0123456789abcdef\n", "s:2: frame 8 comes after frame 9"},
      {"at 1 check 0123456789abcdef\nseed 2\n", "s:2: the seed must come before the first event"},
      {"at 1 key a\narg /d4\n", "s:2: arguments must come before the first event"},
      {"arg /d4 /rH\n", "s:1: expected: arg WORD (spaces written as %20)"},
      {"arg 50%\n", "s:1: '50%' is not an argument (% must be followed by two hex digits, not 00)"},
      {"arg %4g\n", "s:1: '%4g' is not an argument (% must be followed by two hex digits, not 00)"},
      {"arg a%00b\n", "s:1: 'a%00b' is not an argument (% must be followed by two hex digits, not 00)"},
  };
  // `c` is a copy, so the NUL case can be rewritten here.
  for (BadScript c : cases) {
    if (c.error.empty()) {
      // Built from a const char*, the table's text stops at the NUL, leaving "at 1 key a". The
      // explicit length of 12 (10 characters, the NUL, the newline) keeps both trailing bytes.
      c.text = std::string("at 1 key a\0\n", 12);
      c.error = "s:1: byte 0x00 is not text";
    }
    std::string error;
    EXPECT_FALSE(pc::parse_script(c.text, "s", error)) << c.text;
    EXPECT_EQ(error, c.error) << "for the script: " << c.text;
  }
}

// Check lines and the program's arguments, as the hosts write them, read back as they were;
// the arguments keep every byte, and older scripts without them have none.
TEST(Script, ArgumentsAndCheckLinesReadBack) {
  // The arguments hold a space, '%', '#', a tab and non-ASCII bytes. The reader refuses non-ASCII
  // bytes in a line and would split words at the space or tab, so format_arg must percent-encode
  // them for each argument to survive as one word.
  const std::vector<std::string> args = {"/rH", "", "two words", "50%", "#hash", "tab\there", "\xE9t\xE9", "--x=1"};
  std::string text = "# heading\n";
  for (const std::string& a : args) text += pc::format_arg(a) + "\n";
  text += pc::format_seed(9) + "\n";
  text += pc::format_check(1, 0x0123456789abcdefull) + "\n";
  text += pc::format_event(Key(1, 'a', 0)) + "\n";
  text += pc::format_check(61, 0xfedcba9876543210ull) + "\n";
  std::string error;
  auto script = pc::parse_script(text, "s", error);
  ASSERT_TRUE(script) << error << "\n" << text;
  ASSERT_TRUE(script->args);
  EXPECT_EQ(*script->args, args);
  ASSERT_EQ(script->checks.size(), 2u);
  EXPECT_EQ(script->checks[0].frame, 1u);
  EXPECT_EQ(script->checks[0].digest, 0x0123456789abcdefull);
  // Line numbers count from the file's first line: "# heading" is 1, the eight arg lines are 2 to
  // 9, the seed is 10, this check is 11 and the key line is 12.
  EXPECT_EQ(script->checks[0].line, 11);
  EXPECT_EQ(script->checks[1].frame, 61u);
  EXPECT_EQ(script->checks[1].digest, 0xfedcba9876543210ull);
  EXPECT_EQ(script->events.size(), 1u);
  EXPECT_EQ(script->events[0].line, 12);
  // last_frame includes check lines: the one event is at frame 1, but the last check at 61 wins.
  EXPECT_EQ(script->last_frame(), 61u);
  // The written forms, as the README documents them.
  EXPECT_EQ(pc::format_check(61, 0xabcull), "at 61 check 0000000000000abc");
  EXPECT_EQ(pc::format_arg("two words"), "arg two%20words");
  // The empty argument is written as %00. Since "a%00b" is refused, %00 can only mean an empty
  // argument, standing as the whole word.
  EXPECT_EQ(pc::format_arg(""), "arg %00");
  EXPECT_EQ(pc::format_arg("/d4"), "arg /d4");

  auto older = pc::parse_script("seed 1\nat 3 key a\n", "s", error);
  ASSERT_TRUE(older) << error;
  // With no arg lines, `args` is left unset rather than set to an empty list.
  EXPECT_FALSE(older->args);
  EXPECT_TRUE(older->checks.empty());
  EXPECT_EQ(older->last_frame(), 3u);
}

// Empty input has no last line, so the missing-newline rule cannot fire; no seed is set.
TEST(Script, AnEmptyScriptHasNoEvents) {
  std::string error;
  auto script = pc::parse_script("", "s", error);
  ASSERT_TRUE(script);
  EXPECT_TRUE(script->events.empty());
  EXPECT_FALSE(script->seed);
}

// Random damage to a valid script: the parser either reads it or names a line of it, never
// more lines than there are; and whatever it reads, written out again, reads back the same.
TEST(Script, SurvivesRandomDamage) {
  const std::string valid =
      "seed 7\nat 1 move 10 20\nat 2 press left\nat 3 release left\nat 4 key Escape\nat 5 key z\nat 6 close\n";
  // The alphabet mixes the script's own words and digits with '-', '#', a carriage return, a tab
  // and two non-text bytes, so edits reach every refusal path.
  const std::string alphabet = "at move press release key close seed left right middle 0123456789 -#\n\r\t\x01\xFF";
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string text = valid;
    // Each round applies 1 to 8 edits: insert an alphabet character, erase 1 to 5 characters,
    // overwrite a byte with any value, or insert a random number's digits (often too large to be a
    // frame or a position).
    int edits = 1 + random() % 8;
    for (int e = 0; e < edits; ++e) {
      // `at` runs from 0 to size, so insertions can append at the very end; erasing and
      // overwriting apply only when `at` is inside the text.
      size_t at = text.empty() ? 0 : random() % (text.size() + 1);
      switch (random() % 4) {
        case 0: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        case 1:
          if (at < text.size()) text.erase(at, 1 + random() % 5);
          break;
        case 2:
          if (at < text.size()) text[at] = static_cast<char>(random() % 256);
          break;
        default: text.insert(at, std::to_string(random())); break;
      }
    }
    std::string error;
    auto script = pc::parse_script(text, "f", error);
    if (!script) {
      size_t lines = std::count(text.begin(), text.end(), '\n') + 1;
      ASSERT_EQ(error.rfind("f:", 0), 0u) << error;
      // stoi reads the digits after "f:" and stops at the following ':'.
      int line = std::stoi(error.substr(2));
      ASSERT_GE(line, 1) << error;
      ASSERT_LE(size_t(line), lines) << error;
      continue;
    }
    // Only the seed and the events are written back; they must parse again to the same event text.
    std::string again = script->seed ? pc::format_seed(*script->seed) + "\n" : "";
    for (const ScriptEvent& e : script->events) again += pc::format_event(e) + "\n";
    std::string error2;
    auto reread = pc::parse_script(again, "g", error2);
    ASSERT_TRUE(reread) << error2 << "\n" << again;
    ASSERT_EQ(Describe(reread->events), Describe(script->events));
  }
}

// ---- Script files ----------------------------------------------------------------------------

// A script file is read whole up to 64 MiB; a larger one, or a stream that gives more, is
// refused with a message naming it and the limit, as is what cannot be read.
TEST(ScriptFile, ReadsUpToTheMostAScriptMayHoldAndRefusesMore) {
  constexpr size_t kLimit = size_t(64) * 1024 * 1024;
  // The process id in the folder name keeps concurrent runs from sharing files.
  const std::string dir = std::filesystem::temp_directory_path() / ("script_test." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // `sized` writes the 12-byte comment, then extends or cuts the file to `size`; small.txt is
  // exactly the comment.
  auto sized = [&](const std::string& name, size_t size) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << "# a comment\n";
    std::filesystem::resize_file(path, size);  // the rest reads as zero bytes
    return path;
  };
  struct Case {
    std::string path;
    std::string what;
    size_t size;        // read, when no error
    std::string error;  // what the refusal says
  };
  // The at-limit file is accepted despite its zero bytes: read_script_file only reads, and byte
  // checks belong to parse_script. /dev/zero never ends, so the limit must apply to the bytes
  // actually read; its refusal still says "larger than 64 MiB".
  const Case cases[] = {
      {sized("at-limit.txt", kLimit), "the script", kLimit, ""},
      {sized("small.txt", 12), "the script", 12, ""},
      {sized("over.txt", kLimit + 1), "the script", 0,
       "the script " + dir + "/over.txt is larger than 64 MiB, the most a script may hold"},
      {sized("session.txt", kLimit + 4096), "the session script", 0,
       "the session script " + dir + "/session.txt is larger than 64 MiB, the most a script may hold"},
      {"/dev/zero", "the script", 0, "the script /dev/zero is larger than 64 MiB, the most a script may hold"},
      {dir + "/none.txt", "the script", 0, "cannot read the script " + dir + "/none.txt"},
      {dir, "the session script", 0, "cannot read the session script " + dir},
  };
  for (const Case& c : cases) {
    // Starting `text` as "left over" shows a refusal leaves it empty (size 0) and a success
    // replaces it rather than appending.
    std::string text = "left over", error;
    bool read = pc::read_script_file(c.path, text, error, c.what);
    EXPECT_EQ(read, c.error.empty()) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(text.size(), c.size) << c.path;
    if (read) {
      EXPECT_EQ(text.substr(0, 12), "# a comment\n") << c.path;
    }
  }
  // The shared constant must equal 64 MiB, 67108864 bytes.
  EXPECT_EQ(pc::SCRIPT_MAX_BYTES, kLimit);
  std::filesystem::remove_all(dir);
}

// ---- Host options ----------------------------------------------------------------------------

std::optional<pc::HostOptions> Parse(std::vector<const char*> args, std::string& error) {
  // parse_host_options takes argc and argv, so a program name is put first; `args` is a copy, so
  // the caller's vector is untouched.
  args.insert(args.begin(), "prog");
  return pc::parse_host_options(static_cast<int>(args.size()), args.data(), error);
}

// Words not starting with "--" (/rH, ?, -b, /d4) belong to the program and are neither errors nor
// options; "?" does not set help.
TEST(HostOptions, ReadsEveryOptionAndLeavesTheProgramsOwn) {
  std::string error;
  auto options = Parse({"/rH", "--headless", "?", "--script=in.txt", "-b", "--frames=out", "--frame-select=1,5,10-20",
                        "--frame-limit=900", "--seed=77", "/d4"},
                       error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->headless);
  EXPECT_FALSE(options->help);
  EXPECT_EQ(options->script, "in.txt");
  EXPECT_EQ(options->frames_dir, "out");
  EXPECT_EQ(options->frame_limit, 900u);
  EXPECT_EQ(options->seed, 77);
  std::vector<uint64_t> selected;
  // Ranges are inclusive: "10-20" selects 10 and 20 alike. Frames 0, 2 to 4 and 21 to 25 are left
  // out.
  for (uint64_t f = 0; f <= 25; ++f) {
    if (options->frame_selected(f)) selected.push_back(f);
  }
  EXPECT_EQ(selected, (std::vector<uint64_t>{1, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));

  // A bare --resume sets the flag with no file name; the speeds 0.25 and 8 tested here are the
  // ends of the accepted range.
  auto window = Parse({"--resume", "--speed=0.25", "--system-pointer", "/bC"}, error);
  ASSERT_TRUE(window) << error;
  EXPECT_TRUE(window->resume);
  EXPECT_EQ(window->resume_file, "");
  EXPECT_EQ(window->speed, 0.25);
  EXPECT_TRUE(window->system_pointer);
  auto named = Parse({"--resume=old.txt", "--speed=8"}, error);
  ASSERT_TRUE(named) << error;
  EXPECT_EQ(named->resume_file, "old.txt");
  EXPECT_EQ(named->speed, 8.0);
  auto recorded = Parse({"--headless", "--script=in.txt", "--record=out.txt"}, error);
  ASSERT_TRUE(recorded) << error;
  EXPECT_EQ(recorded->record, "out.txt");

  auto defaults = Parse({}, error);
  ASSERT_TRUE(defaults);
  EXPECT_FALSE(defaults->headless);
  EXPECT_FALSE(defaults->resume);
  EXPECT_EQ(defaults->speed, 1.0);
  EXPECT_FALSE(defaults->system_pointer);
  EXPECT_FALSE(defaults->version);
  EXPECT_EQ(defaults->frame_limit, pc::DEFAULT_FRAME_LIMIT);
  // Without --frame-select, every frame counts as selected.
  EXPECT_TRUE(defaults->frame_selected(123456));
}

// Refusals are of five kinds: an unknown option (including "--" and the browser-only --replay), a
// value given to a flag, a missing or empty value, a value out of form or range, and options that
// need or exclude another. "--speed=1e0" is refused though it equals 1, so exponents are not
// accepted. A descending range "5-1" and an empty item "1,,2" are refused too.
TEST(HostOptions, RefusesWhatItDoesNotKnow) {
  struct Bad {
    std::vector<const char*> args;
    std::string error;
  };
  const Bad cases[] = {
      {{"--fast"}, "unknown option --fast (--help lists the host options)"},
      {{"--"}, "unknown option -- (--help lists the host options)"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--version=2"}, "--version takes no value"},
      {{"--headless", "--script"}, "--script needs a value: --script=..."},
      {{"--headless", "--script="}, "--script needs a value: --script=..."},
      {{"--seed=-3"}, "--seed wants seconds (0 to 1099511627776), not '-3'"},
      {{"--frame-limit=lots"}, "--frame-limit wants a frame number (0 to 1000000000), not 'lots'"},
      {{"--frames=d", "--frame-select=5-1"},
       "--frame-select wants frame numbers and ranges such as 1,5,10-20, not '5-1'"},
      {{"--frames=d", "--frame-select=1,,2"},
       "--frame-select wants frame numbers and ranges such as 1,5,10-20, not '1,,2'"},
      {{"--frame-select=1"}, "--frame-select needs --frames=DIR"},
      {{"--script=a"}, "--script needs --headless (a window takes its input from the person)"},
      {{"--resume", "--headless"},
       "--resume takes a session over in the window; headless, replay it with --script=FILE"},
      {{"--resume=a", "--record=r"},
       "--record cannot go with --resume: the session goes on in its own script, with its own seed"},
      {{"--resume", "--seed=3"},
       "--seed cannot go with --resume: the session goes on in its own script, with its own seed"},
      {{"--resume="}, "--resume needs a value: --resume=..."},
      {{"--speed=0.2"}, "--speed wants a number from 0.25 to 8, such as 0.5 or 2, not '0.2'"},
      {{"--speed=9"}, "--speed wants a number from 0.25 to 8, such as 0.5 or 2, not '9'"},
      {{"--speed=1e0"}, "--speed wants a number from 0.25 to 8, such as 0.5 or 2, not '1e0'"},
      {{"--speed=-1"}, "--speed wants a number from 0.25 to 8, such as 0.5 or 2, not '-1'"},
      {{"--speed=1.2.3"}, "--speed wants a number from 0.25 to 8, such as 0.5 or 2, not '1.2.3'"},
      {{"--speed"}, "--speed needs a value: --speed=..."},
      {{"--system-pointer=1"}, "--system-pointer takes no value"},
      {{"--seed=1", "--seed=2"}, "--seed is given twice"},
      // The page's replay is the browser build's alone.
      {{"--replay=a.txt"}, "unknown option --replay=a.txt (--help lists the host options)"},
  };
  for (const Bad& c : cases) {
    std::string error;
    // Each case has at least one argument, so args[0] is there to label a failure.
    EXPECT_FALSE(Parse(c.args, error)) << c.args[0];
    EXPECT_EQ(error, c.error);
  }
}

TEST(HostOptions, VersionIsAFlag) {
  std::string error;
  // --version does not end parsing; the program's own word after it is still accepted.
  auto options = Parse({"--version", "/rH"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->version);
}

// Before the program starts in its data folder, the files named relative to the folder the
// person was in become absolute; absolute ones and unset ones stay as they are.
TEST(HostOptions, PathsBecomeAbsoluteFromTheGivenFolder) {
  // Relative paths are joined to the given folder; absolute ones and an unset --record are left as
  // they are.
  std::string error;
  auto options = Parse({"--headless", "--script=in/play.txt", "--frames=/tmp/frames"}, error);
  ASSERT_TRUE(options) << error;
  pc::make_paths_absolute(*options, "/home/ann");
  EXPECT_EQ(options->script, "/home/ann/in/play.txt");
  EXPECT_EQ(options->frames_dir, "/tmp/frames");
  EXPECT_EQ(options->record, "");

  // Outside headless mode, the --record path is made absolute in the same way.
  auto window = Parse({"--record=game.txt"}, error);
  ASSERT_TRUE(window) << error;
  pc::make_paths_absolute(*window, "/home/ann");
  EXPECT_EQ(window->record, "/home/ann/game.txt");
}

}  // namespace
