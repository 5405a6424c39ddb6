// The command line, through the built program: its settings lines, its usage text and its
// exit status.
//
// The program goes on to start graphics after printing its settings, so these tests look only
// at what happens before that: for the usage text the whole output and the exit status (it
// ends before graphics), for the settings the first three lines and that the program did not
// die by a signal of its own. It runs without a display in its environment; should it still
// be running a second after its settings are out (waiting for a window, say), it is stopped
// and that counts as no crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"

#ifndef VELKARAN_PROGRAM
#error "VELKARAN_PROGRAM must name the built program"
#endif

namespace {

struct ProgramRun {
  std::string out;      // standard output up to the end or until stopped
  bool exited = false;  // ended by itself with an exit status
  int status = -1;
  int signal = 0;        // the signal that ended it on its own, 0 if none
  bool stopped = false;  // still running after its settings and stopped by the test
};

std::vector<std::string> Lines(const std::string& text, size_t count) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (lines.size() < count && begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

// Runs the program with `args` after its name (`name`, or its path when empty), without a
// display in its environment. Waits until it ends or its three settings lines are out, then
// gives it a second to end by itself before stopping it.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& name = "") {
  ProgramRun run;
  // A file of this test's own for the output, made once and removed at the end.
  static const struct OutputFile {
    std::string path;
    OutputFile() {
      char name[] = "/tmp/velkaran_parseargs_XXXXXX";
      int fd = mkstemp(name);
      if (fd >= 0) {
        close(fd);
        path = name;
      }
    }
    ~OutputFile() {
      if (!path.empty()) std::remove(path.c_str());
    }
  } output;
  const std::string& out_path = output.path;
  if (out_path.empty()) {
    ADD_FAILURE() << "no file for the program's output";
    return run;
  }
  process::Command command;
  command.args = {VELKARAN_PROGRAM};
  command.args.insert(command.args.end(), args.begin(), args.end());
  command.name = name;
  command.out = out_path;
  command.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  pid_t pid = process::Start(command);
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << VELKARAN_PROGRAM;
    return run;
  }
  std::optional<process::Ending> ending;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(ending = process::Poll(pid)) && Lines(process::ReadAll(out_path), 3).size() < 3 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!ending) ending = process::WaitAtMost(pid, 1.0);
  run.out = process::ReadAll(out_path);
  run.stopped = ending->stopped;
  run.signal = ending->signal;
  run.exited = ending->status >= 0;
  run.status = ending->status;
  return run;
}

std::string Describe(const std::vector<std::string>& args) {
  std::string text = "velkaran";
  for (const std::string& a : args) {
    text += " \"";
    text += a.size() > 40 ? a.substr(0, 20) + "...(" + std::to_string(a.size()) + " bytes)" : a;
    text += "\"";
  }
  return text;
}

const std::vector<std::string> kUsage = {
    "USAGE: Velkaran /d# /r[H/C] /b[H/C]",
    "       Where # is difficulty level",
    "       H is for human and C is for computer.",
};

TEST(CommandLine, LoneQuestionMarkPrintsUsageAndEndsWithStatusZero) {
  ProgramRun run = RunProgram({"?"});
  EXPECT_FALSE(run.stopped) << "the usage text ends the program";
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kUsage[0] + "\n" + kUsage[1] + "\n" + kUsage[2] + "\n");
}

TEST(CommandLine, SettingsLinesFollowTheOptions) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int red, black, diff;
  };
  const std::vector<Case> kCases = {
      {"no arguments", {}, 1, 0, 2},
      {"? with another argument is ignored", {"?", "/rh"}, 0, 0, 2},
      {"? after another argument is ignored", {"/bc", "?"}, 1, 1, 2},
      {"?? is not the usage request", {"??"}, 1, 0, 2},
      {"/rh: the letter is taken in either case", {"/rh"}, 0, 0, 2},
      {"/rH", {"/rH"}, 0, 0, 2},
      {"/RH: so is the option letter", {"/RH"}, 0, 0, 2},
      {"/r alone means computer", {"/r"}, 1, 0, 2},
      {"/rc", {"/rc"}, 1, 0, 2},
      {"/rX", {"/rX"}, 1, 0, 2},
      {"first red option wins", {"/rH", "/rC"}, 0, 0, 2},
      {"first red option wins, other order", {"/rC", "/rH"}, 1, 0, 2},
      {"/b alone means computer", {"/b"}, 1, 1, 2},
      {"-bH: the first character is not looked at", {"-bH", "/bC"}, 1, 0, 2},
      {"xbC", {"xbC"}, 1, 1, 2},
      {"/d alone gives 0", {"/d"}, 1, 0, 0},
      {"/d12", {"/d12"}, 1, 0, 12},
      {"/D5", {"/D5"}, 1, 0, 5},
      {"/d-3: negative passed on", {"/d-3"}, 1, 0, -3},
      {"/d+7", {"/d+7"}, 1, 0, 7},
      {"/d12abc: leading digits", {"/d12abc"}, 1, 0, 12},
      {"/dx: no digits", {"/dx"}, 1, 0, 0},
      {"/d 5: leading space skipped", {"/d 5"}, 1, 0, 5},
      {"first difficulty wins", {"/d3", "/d9"}, 1, 0, 3},
      {"options in any order", {"/d4", "/bc", "/rh"}, 0, 1, 4},
      {"unrecognised arguments", {"hello", "/x", "--headless", "--frame-limit=1"}, 1, 0, 2},
  };
  for (const Case& c : kCases) {
    ProgramRun run = RunProgram(c.args);
    EXPECT_EQ(run.signal, 0) << c.what << ": " << Describe(c.args);
    std::vector<std::string> expected = {"Red = " + std::to_string(c.red), "Black = " + std::to_string(c.black),
                                         "Diff = " + std::to_string(c.diff)};
    EXPECT_EQ(Lines(run.out, 3), expected) << c.what << ": " << Describe(c.args);
  }
}

// The scans start after the program's name, whatever that name looks like.
TEST(CommandLine, ProgramNameIsNotAnOption) {
  ProgramRun run = RunProgram({"/bc"}, "xrH");
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(Lines(run.out, 3), (std::vector<std::string>{"Red = 1", "Black = 1", "Diff = 2"}));
}

// Command lines no one would type still give settings and never crash the program. A
// difficulty beyond the range of int is held at INT_MAX or INT_MIN.
TEST(CommandLine, BadCommandLinesNeverCrash) {
  const std::string kBig(100 * 1024, '9');
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int red, black, diff;
  };
  const std::vector<Case> kCases = {
      {"empty arguments", {"", "", "/rh", ""}, 0, 0, 2},
      {"only an empty argument", {""}, 1, 0, 2},
      // The next argument's characters are not this one's: "rH" has no option letter 'r'.
      {"empty argument before rH", {"", "rH"}, 1, 0, 2},
      {"one-character arguments have no option letter", {"r", "b", "d"}, 1, 0, 2},
      {"a lone slash", {"/"}, 1, 0, 2},
      {"difficulty far above int", {"/d99999999999999999999"}, 1, 0, INT_MAX},
      {"difficulty far below int", {"/d-99999999999999999999"}, 1, 0, INT_MIN},
      {"difficulty just above int", {"/d2147483648"}, 1, 0, INT_MAX},
      {"difficulty just below int", {"/d-2147483649"}, 1, 0, INT_MIN},
      {"largest int", {"/d2147483647"}, 1, 0, INT_MAX},
      {"smallest int", {"/d-2147483648"}, 1, 0, INT_MIN},
      {"100 KB of digits", {"/d" + kBig}, 1, 0, INT_MAX},
      {"100 KB red option", {"/r" + std::string(100 * 1024, 'H')}, 0, 0, 2},
      {"100 KB of nothing useful", {std::string(100 * 1024, 'x')}, 1, 0, 2},
      {"bytes above 127", {"\xff\xfe", "/\xffH", "\x80rh", "/b\xe8", "/d\xb2"}, 0, 1, 0},
  };
  for (const Case& c : kCases) {
    ProgramRun run = RunProgram(c.args);
    EXPECT_EQ(run.signal, 0) << c.what << ": " << Describe(c.args);
    std::vector<std::string> expected = {"Red = " + std::to_string(c.red), "Black = " + std::to_string(c.black),
                                         "Diff = " + std::to_string(c.diff)};
    EXPECT_EQ(Lines(run.out, 3), expected) << c.what << ": " << Describe(c.args);
  }
}

}  // namespace
