// Running programs from the tests and the benchmarks: starting one with its arguments as they
// are (no shell between), its output into files, waiting for its end with a deadline, its exit
// status or the signal that ended it, and the CPU time it took, alone or with every process
// under it. Free of any test framework, so that the benchmarks include it too.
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
#include <map>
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

namespace detail {
// What /proc/PID/stat tells of a process: its parent, and its CPU time in clock ticks, its own
// (user plus system) and that of its children that have ended and been waited for.
struct ProcessTimes {
  pid_t parent = 0;
  unsigned long long own = 0, children = 0;
};

inline std::optional<ProcessTimes> ReadProcessTimes(pid_t pid) {
  std::string text = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  // The command name, in parentheses, may hold spaces and parentheses: the fields after it are
  // counted from the last ')'. Field 4 is the parent, 14 to 17 utime, stime, cutime, cstime.
  size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 > text.size()) return std::nullopt;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  ProcessTimes times;
  for (int i = 3; i <= 17 && fields >> field; ++i) {
    if (i == 4) times.parent = static_cast<pid_t>(std::stol(field));
    if (i == 14 || i == 15) times.own += std::stoull(field);
    if (i == 16 || i == 17) times.children += std::stoull(field);
  }
  return times;
}

inline double TicksToSeconds(unsigned long long ticks) { return double(ticks) / double(sysconf(_SC_CLK_TCK)); }
}  // namespace detail

// User plus system time a running program has taken so far, in seconds: its own process only.
inline double CpuSeconds(pid_t pid) {
  std::optional<detail::ProcessTimes> times = detail::ReadProcessTimes(pid);
  return times ? detail::TicksToSeconds(times->own) : 0;
}

// User plus system time a running program and every process under it have taken so far, in
// seconds: the processes running now, found through the parent links of all of /proc, and
// those that have ended and were waited for by a process of the tree (the kernel adds their
// time, and that of their own waited-for children, to the waiter's). A process whose parent
// ended counts when it was re-parented inside the tree, as it is under a child subreaper. A
// process that ends and is waited for while /proc is being read may be missed, or counted
// twice, with all of its time: read the tree when none of it ends but processes that take next
// to nothing (a windowed program's parked copies).
inline double TreeCpuSeconds(pid_t pid) {
  std::map<pid_t, std::vector<pid_t>> children;
  std::map<pid_t, detail::ProcessTimes> all;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t id = static_cast<pid_t>(std::stol(name));
    if (std::optional<detail::ProcessTimes> times = detail::ReadProcessTimes(id)) {
      all[id] = *times;
      children[times->parent].push_back(id);
    }
  }
  unsigned long long ticks = 0;
  std::vector<pid_t> pending{pid};
  while (!pending.empty()) {
    pid_t next = pending.back();
    pending.pop_back();
    auto found = all.find(next);
    if (found == all.end()) continue;
    ticks += found->second.own + found->second.children;
    for (pid_t child : children[next]) pending.push_back(child);
  }
  return detail::TicksToSeconds(ticks);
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
