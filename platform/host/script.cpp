/*
 * Turns script text into a Script and Script parts back into lines. Parser walks the text line by
 * line: it checks each line's length and bytes, strips comments, and fills the seed, the
 * arguments, the events and the checks, keeping frames from going down. The format_ functions
 * write lines that the parser reads back. NAMED_KEYS and BUTTON_NAMES serve both directions.
 * read_script_file loads a file whole, up to SCRIPT_MAX_BYTES, before parsing.
 */
#include "platform/host/script.h"

#include <strings.h>
#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace pc {

namespace {

// Ties a script name to its keystroke; key_from_name and key_name both scan NAMED_KEYS in table
// order.
struct NamedKey {
  const char* name;
  Keystroke key;
};

// Keys with a name in scripts: the control keys give their ASCII code, the others are extended
// keys (code 0, then the scan code).
constexpr NamedKey NAMED_KEYS[] = {
    {"Escape", {27, 0x01}},  {"Enter", {13, 0x1C}}, {"Backspace", {8, 0x0E}}, {"Tab", {9, 0x0F}},
    {"Space", {32, 0x39}},   {"F1", {0, 0x3B}},     {"F2", {0, 0x3C}},        {"F3", {0, 0x3D}},
    {"F4", {0, 0x3E}},       {"F5", {0, 0x3F}},     {"F6", {0, 0x40}},        {"F7", {0, 0x41}},
    {"F8", {0, 0x42}},       {"F9", {0, 0x43}},     {"F10", {0, 0x44}},       {"F11", {0, 0x85}},
    {"F12", {0, 0x86}},      {"Home", {0, 0x47}},   {"Up", {0, 0x48}},        {"PageUp", {0, 0x49}},
    {"Left", {0, 0x4B}},     {"Right", {0, 0x4D}},  {"End", {0, 0x4F}},       {"Down", {0, 0x50}},
    {"PageDown", {0, 0x51}}, {"Insert", {0, 0x52}}, {"Delete", {0, 0x53}},
};

// The index is ScriptEvent::button (0 left, 1 right, 2 middle): the parser stores it and
// format_event indexes the array with it, so a button outside 0..2 cannot be formatted.
constexpr const char* BUTTON_NAMES[] = {"left", "right", "middle"};

// Space and DEL fall outside, so the space key is written by its name Space.
bool printable(unsigned char c) { return c > ' ' && c < 0x7F; }

// Splits a line into words separated by spaces and tabs.
std::vector<std::string_view> words_of(std::string_view line) {
  // Runs of spaces and tabs give no empty words: "at  10" splits into "at" and "10".
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Skips the empty run left at the end by trailing blanks.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// -1 marks a byte that is not a hex digit; callers treat it as failure.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 16 hexadecimal digits.
std::optional<uint64_t> hex_digest(std::string_view word) {
  // Sixteen digits fill exactly 64 bits, so the shifts never lose a digit: "00000000000000ff"
  // gives 255.
  if (word.size() != 16) return std::nullopt;
  uint64_t value = 0;
  for (char c : word) {
    int digit = hex_value(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | uint64_t(digit);
  }
  return value;
}

// Bytes that stand for themselves in an argument's word; any other is written %XX, so that a
// word is never split, never starts a comment and always reads back as the same bytes.
bool plain_in_arg(unsigned char c) { return c > ' ' && c < 0x7F && c != '%' && c != '#'; }

// The inverse of format_arg: "a%20b" gives "a b". Nothing on a bad escape.
std::optional<std::string> decode_arg(std::string_view word) {
  // An argument holds no NUL byte, so the word %00 alone can stand for an empty one.
  if (word == "%00") return std::string();
  std::string arg;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      arg += word[i];
      continue;
    }
    // A '%' near the end has too few digits to read; -1 makes the word fail, so "ab%2" is refused.
    int high = i + 1 < word.size() ? hex_value(word[i + 1]) : -1;
    int low = i + 2 < word.size() ? hex_value(word[i + 2]) : -1;
    // %00 inside a longer word is refused; only the whole word %00 stands for the empty argument.
    if (high < 0 || low < 0 || (high | low) == 0) return std::nullopt;
    arg += static_cast<char>(high << 4 | low);
    // Skips the two hex digits just used.
    i += 2;
  }
  return arg;
}

// One Parser per parse_script call: it carries the line number and the last frame seen from line
// to line, and writes the caller's error string only through fail.
class Parser {
 public:
  Parser(std::string_view name, std::string& error) : name_(name), error_(error) {}

  std::optional<Script> parse(std::string_view text) {
    Script script;
    size_t line_start = 0;
    while (line_start < text.size()) {
      ++line_number_;
      // Every line, the last one too, must end in a newline; empty text gives an empty Script.
      size_t end = text.find('\n', line_start);
      if (end == std::string_view::npos) {
        fail("the last line has no newline at its end");
        return std::nullopt;
      }
      std::string_view line = text.substr(line_start, end - line_start);
      line_start = end + 1;
      // A CRLF line is taken: the CR is dropped before the length and byte checks, so the limit
      // counts characters without it.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.size() > SCRIPT_MAX_LINE) {
        fail("line longer than " + std::to_string(SCRIPT_MAX_LINE) + " characters");
        return std::nullopt;
      }
      for (unsigned char c : line) {
        // Tab is allowed; any other byte below space or above '~' is refused and named in hex, as
        // "byte 0x7F is not text".
        if (c != '\t' && (c < ' ' || c > '~')) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "0x%02X", c);
          fail(std::string("byte ") + hex + " is not text");
          return std::nullopt;
        }
      }
      if (!parse_line(line, script)) return std::nullopt;
    }
    return script;
  }

 private:
  bool parse_line(std::string_view line, Script& script) {
    std::vector<std::string_view> words = words_of(line);
    // A word that begins with '#' starts a comment that runs to the end of the line, whole-line
    // or after an instruction; the one exception is the key name of "at FRAME key #".
    for (size_t i = 0; i < words.size(); ++i) {
      // In "at 5 key #" the '#' is the fourth word and names the key; a later '#' word still
      // starts a comment.
      bool key_name = i == 3 && words[0] == "at" && words[2] == "key";
      // words_of never yields an empty word, so reading words[i][0] is in range.
      if (words[i][0] == '#' && !key_name) {
        words.resize(i);
        break;
      }
    }
    if (words.empty()) return true;
    if (words[0] == "seed") {
      if (script.seed) return fail("a second seed");
      // Only events and checks close the opening part, so arg lines may still follow a seed.
      if (!script.events.empty() || !script.checks.empty()) return fail("the seed must come before the first event");
      if (words.size() != 2) return fail("expected: seed SECONDS");
      auto seed = parse_decimal(words[1], SCRIPT_MAX_SEED);
      if (!seed) return fail(quoted(words[1]) + " is not a seed (0 to " + std::to_string(SCRIPT_MAX_SEED) + ")");
      script.seed = static_cast<int64_t>(*seed);
      return true;
    }
    if (words[0] == "arg") {
      if (!script.events.empty() || !script.checks.empty()) return fail("arguments must come before the first event");
      if (words.size() != 2) return fail("expected: arg WORD (spaces written as %20)");
      auto arg = decode_arg(words[1]);
      if (!arg) return fail(quoted(words[1]) + " is not an argument (% must be followed by two hex digits, not 00)");
      // Args is set on the first arg line; a script with none leaves it unset.
      if (!script.args) script.args.emplace();
      script.args->push_back(*arg);
      return true;
    }
    if (words[0] != "at") return fail("unknown word " + quoted(words[0]) + " (expected at, seed, arg or #)");
    if (words.size() < 3) return fail("expected: at FRAME ACTION");
    auto frame = parse_decimal(words[1], SCRIPT_MAX_FRAME);
    if (!frame)
      return fail(quoted(words[1]) + " is not a frame number (0 to " + std::to_string(SCRIPT_MAX_FRAME) + ")");
    // Equal frames are allowed, so several lines at one frame keep their order. Checks pass this
    // test too, so events and checks share one frame order.
    if (*frame < last_frame_) {
      return fail("frame " + std::to_string(*frame) + " comes after frame " + std::to_string(last_frame_));
    }
    last_frame_ = *frame;
    ScriptEvent event;
    event.frame = *frame;
    // The line number lets a session later be cut at this event's line.
    event.line = line_number_;
    std::string_view action = words[2];
    size_t arguments = words.size() - 3;
    if (action == "move") {
      if (arguments != 2) return fail("expected: at FRAME move X Y");
      auto x = parse_decimal(words[3], SCRIPT_MAX_COORDINATE);
      auto y = parse_decimal(words[4], SCRIPT_MAX_COORDINATE);
      if (!x || !y) {
        // When both numbers are bad, the X word is the one named.
        return fail(quoted(x ? words[4] : words[3]) + " is not a screen position (0 to " +
                    std::to_string(SCRIPT_MAX_COORDINATE) + ")");
      }
      event.action = ScriptAction::Move;
      event.x = static_cast<int>(*x);
      event.y = static_cast<int>(*y);
    } else if (action == "press" || action == "release") {
      if (arguments != 1) return fail("expected: at FRAME " + std::string(action) + " left|right|middle");
      event.action = action == "press" ? ScriptAction::Press : ScriptAction::Release;
      // -1 stays when no name in BUTTON_NAMES matches.
      event.button = -1;
      for (int b = 0; b < 3; ++b) {
        if (words[3] == BUTTON_NAMES[b]) event.button = b;
      }
      if (event.button < 0) return fail("unknown button " + quoted(words[3]) + " (left, right or middle)");
    } else if (action == "key") {
      if (arguments != 1) return fail("expected: at FRAME key NAME");
      auto key = key_from_name(words[3]);
      if (!key)
        return fail("unknown key " + quoted(words[3]) +
                    " (a printable character, or a name such as Escape, Enter, F1, Up)");
      event.action = ScriptAction::Key;
      event.key = *key;
    } else if (action == "close") {
      if (arguments != 0) return fail("expected: at FRAME close");
      event.action = ScriptAction::Close;
    } else if (action == "check") {
      if (arguments != 1) return fail("expected: at FRAME check DIGEST");
      auto digest = hex_digest(words[3]);
      if (!digest) return fail(quoted(words[3]) + " is not a digest (16 hexadecimal digits)");
      // A check goes to checks, not events, and returns before the event is pushed.
      script.checks.push_back(ScriptCheck{*frame, *digest, line_number_});
      return true;
    } else {
      return fail("unknown action " + quoted(action) + " (move, press, release, key, close or check)");
    }
    script.events.push_back(event);
    return true;
  }

  // Sets the error for the current line; false, so that callers can return it.
  bool fail(const std::string& what) {
    // Gives "NAME:LINE: what", with the number of the line being parsed.
    error_ = std::string(name_) + ":" + std::to_string(line_number_) + ": " + what;
    return false;
  }

  std::string_view name_;
  std::string& error_;
  int line_number_ = 0;
  uint64_t last_frame_ = 0;
};

}  // namespace

// Nineteen digits stay below 10^19, under 2^64, so from_chars cannot overflow; leading zeros are
// taken, "007" gives 7.
std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t max) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || value > max) return std::nullopt;
  return value;
}

std::optional<Script> parse_script(std::string_view text, std::string_view name, std::string& error) {
  return Parser(name, error).parse(text);
}

bool read_script_file(const std::string& path, std::string& text, std::string& error, std::string_view what) {
  // Clears text on every refusal, so the caller never sees part of a file.
  auto refuse = [&](const std::string& message) {
    text.clear();
    error = message;
    return false;
  };
  auto too_large = [&] {
    return std::string(what) + " " + path + " is larger than " + std::to_string(SCRIPT_MAX_BYTES >> 20) +
           " MiB, the most a script may hold";
  };
  auto unreadable = [&] { return "cannot read " + std::string(what) + " " + path; };
  // The "e" in the mode asks glibc for a close-on-exec descriptor.
  FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return refuse(unreadable());
  // A file whose size is known is refused at once; a stream (a pipe, a device) as soon as it has
  // given more than the limit.
  struct stat status {};
  // When fstat fails or the file is not regular, the size is checked only while reading.
  if (::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<uint64_t>(status.st_size) > SCRIPT_MAX_BYTES) {
    std::fclose(file);
    return refuse(too_large());
  }
  text.clear();
  char buffer[8192];
  size_t got;
  bool larger = false;
  while (!larger && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    // Compares against the room left rather than adding, so the sum cannot overflow; text never
    // passes the limit, so the subtraction never wraps. With text exactly at the limit, any
    // further byte sets larger.
    larger = got > SCRIPT_MAX_BYTES - text.size();
    if (!larger) text.append(buffer, got);
  }
  // Read before fclose; a file that is too large is reported as such even when a read error came
  // too.
  bool failed = std::ferror(file);
  std::fclose(file);
  if (larger) return refuse(too_large());
  if (failed) return refuse(unreadable());
  return true;
}

std::optional<Keystroke> key_from_name(std::string_view name) {
  // One printable character is that ASCII code with scan 0: "a" gives 97, 0. No name in the table
  // is one character, so this test cannot hide one.
  if (name.size() == 1 && printable(static_cast<unsigned char>(name[0]))) {
    return Keystroke{static_cast<uint8_t>(name[0]), 0};
  }
  for (const NamedKey& k : NAMED_KEYS) {
    // Exact length and any case: "escape" and "ESCAPE" match Escape, "Esc" does not.
    if (name.size() == std::char_traits<char>::length(k.name) && strncasecmp(name.data(), k.name, name.size()) == 0) {
      return k.key;
    }
  }
  return std::nullopt;
}

std::optional<std::string> key_name(Keystroke key) {
  // A printable code is named by its character whatever its scan code.
  if (printable(key.ascii)) return std::string(1, static_cast<char>(key.ascii));
  for (const NamedKey& k : NAMED_KEYS) {
    // An extended key (ASCII 0) matches by scan code; a control key matches by ASCII alone, so a
    // 13 with any scan code is named Enter, and reading that name back gives the table's scan
    // code.
    bool same = key.ascii == 0 ? k.key.ascii == 0 && k.key.scan == key.scan : k.key.ascii == key.ascii;
    if (same) return std::string(k.name);
  }
  return std::nullopt;
}

std::string format_seed(int64_t seed) { return "seed " + std::to_string(seed); }

// The inverse of decode_arg: "a b" is written "arg a%20b", '%' as %25, '#' as %23.
std::string format_arg(std::string_view arg) {
  std::string line = "arg ";
  for (unsigned char c : arg) {
    if (plain_in_arg(c)) {
      line += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      line += hex;
    }
  }
  // An empty argument would leave "arg " with no word; decode_arg reads the whole word %00 as
  // empty.
  if (arg.empty()) line += "%00";
  return line;
}

std::string format_check(uint64_t frame, uint64_t digest) {
  char hex[17];
  // Lowercase and zero-padded to 16 digits, the form hex_digest reads back.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
  return "at " + std::to_string(frame) + " check " + hex;
}

// In a parsed script events and checks each keep frames from going down, so the back of each holds
// its largest frame.
uint64_t Script::last_frame() const {
  uint64_t last = 0;
  if (!events.empty()) last = events.back().frame;
  if (!checks.empty()) last = std::max(last, checks.back().frame);
  return last;
}

std::string format_event(const ScriptEvent& event) {
  std::string line = "at " + std::to_string(event.frame) + " ";
  switch (event.action) {
    case ScriptAction::Move: return line + "move " + std::to_string(event.x) + " " + std::to_string(event.y);
    // Indexes BUTTON_NAMES with the button unchecked; it must be 0 to 2.
    case ScriptAction::Press: return line + "press " + BUTTON_NAMES[event.button];
    case ScriptAction::Release: return line + "release " + BUTTON_NAMES[event.button];
    case ScriptAction::Key:
      if (auto name = key_name(event.key)) return line + "key " + *name;
      // Not produced by the hosts; kept as a note rather than a line that means another key.
      return "# " + line + "key with no name: code " + std::to_string(event.key.ascii) + ", scan " +
             std::to_string(event.key.scan);
    case ScriptAction::Close: return line + "close";
  }
  // Reached only by an action value outside the enumerators; it returns just "at FRAME ".
  return line;
}

}  // namespace pc
