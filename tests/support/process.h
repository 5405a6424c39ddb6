// Running programs from the tests and the benchmarks: starting one with its arguments as they
// are (no shell between), its output into files, waiting for its end with a deadline, its exit
// status or the signal that ended it, and the CPU time it took. Free of any test framework, so
// that the benchmarks include it too.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace process {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

struct Command {
  std::vector<std::string> args;                     // the program first, found on PATH when it has no slash
  std::string name;                                  // its argv[0], when not the program itself
  std::string out = "/dev/null", err = "/dev/null";  // where its standard output and error go
  std::string cwd;                                   // the folder it starts in; empty: this process's
  std::vector<std::string> unset;                    // environment variables it does not get
};

// Starts the command with no standard input: its process id, or -1 when it cannot start.
inline pid_t Start(const Command& command) {
  if (command.args.empty()) return -1;
  std::vector<std::string> args = command.args;
  if (!command.name.empty()) args[0] = command.name;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    bool keep = true;
    for (const std::string& name : command.unset) {
      keep = keep && !(std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=');
    }
    if (keep) env.push_back(*e);
  }
  env.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, command.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, command.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!command.cwd.empty()) posix_spawn_file_actions_addchdir_np(&files, command.cwd.c_str());
  pid_t pid = -1;
  // The file run is the program; the name is only what it sees as argv[0].
  if (posix_spawnp(&pid, command.args[0].c_str(), &files, nullptr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// The same for a program with its arguments alone: its output is not kept.
inline pid_t Start(std::vector<std::string> args) {
  Command command;
  command.args = std::move(args);
  return Start(command);
}

// How a program ended.
struct Ending {
  int status = -1;         // its exit status; -1 when it did not exit by itself
  int signal = 0;          // the signal that ended it, 0 if none
  bool stopped = false;    // still running at the deadline, and stopped with SIGKILL
  double cpu_seconds = 0;  // user plus system time
};

namespace detail {
inline Ending Reap(pid_t pid, int options, bool* done) {
  int wstatus = 0;
  rusage usage{};
  Ending ending;
  *done = wait4(pid, &wstatus, options, &usage) == pid;
  if (!*done) return ending;
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  ending.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  if (WIFEXITED(wstatus)) ending.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) ending.signal = WTERMSIG(wstatus);
  return ending;
}
}  // namespace detail

// Waits for the program's end.
inline Ending Wait(pid_t pid) {
  bool done = false;
  return detail::Reap(pid, 0, &done);
}

// The program's ending if it has ended, without waiting.
inline std::optional<Ending> Poll(pid_t pid) {
  bool done = false;
  Ending ending = detail::Reap(pid, WNOHANG, &done);
  if (!done) return std::nullopt;
  return ending;
}

// Waits for the program's end for at most `seconds`, then stops it.
inline Ending WaitAtMost(pid_t pid, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<Ending> ending = Poll(pid)) return *ending;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, SIGKILL);
  Ending ending = Wait(pid);
  ending.status = -1;
  ending.signal = 0;
  ending.stopped = true;
  return ending;
}

// User plus system time a running program has taken so far, in seconds.
inline double CpuSeconds(pid_t pid) {
  std::string text = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  if (text.rfind(')') == std::string::npos) return 0;
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A program run to its end: its exit status (-1 when it did not exit by itself, or could not
// start), standard output and standard error.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs `args` (the program first) in the folder `cwd` (this process's when empty), stopping it
// after `seconds`. Its output goes to stdout.txt and stderr.txt in `work`.
inline Outcome Run(const std::vector<std::string>& args, const std::string& work, int seconds = 60,
                   const std::string& cwd = "") {
  std::filesystem::create_directories(work);
  Command command;
  command.args = args;
  command.out = work + "/stdout.txt";
  command.err = work + "/stderr.txt";
  command.cwd = cwd;
  Outcome outcome;
  pid_t pid = Start(command);
  if (pid > 0) outcome.status = WaitAtMost(pid, seconds).status;
  outcome.out = ReadAll(command.out);
  outcome.err = ReadAll(command.err);
  return outcome;
}

}  // namespace process
