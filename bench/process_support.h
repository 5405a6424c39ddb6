// Running built programs from a benchmark: spawning them, their CPU time, and an X server of
// the benchmark's own (Xvfb) for the figures of a program in its window.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace bench {

// Starts `args` (the program first, found on PATH when it has no slash) with standard output to
// `out_path`, standard error discarded and no standard input. -1 when it cannot start.
inline pid_t Spawn(std::vector<std::string> args, const char* out_path = "/dev/null") {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// How a spawned program ended: its exit status (-1 when a signal ended it), with its user plus
// system CPU time.
struct Ending {
  int status = -1;
  double cpu_seconds = 0;
};

inline Ending WaitFor(pid_t pid) {
  int wstatus = 0;
  rusage usage{};
  Ending ending;
  if (wait4(pid, &wstatus, 0, &usage) != pid) return ending;
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  ending.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  if (WIFEXITED(wstatus)) ending.status = WEXITSTATUS(wstatus);
  return ending;
}

// User plus system time a running process has taken so far, in seconds.
inline double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

// An X server for the lifetime of the object, with DISPLAY pointing at it. started() is false
// when Xvfb could not be run.
class XServer {
 public:
  XServer() {
    display_file_ = "/tmp/velkaran_bench_display." + std::to_string(getpid());
    pid_ = Spawn({"sh", "-c", "exec Xvfb -noreset -displayfd 3 -screen 0 1024x768x24 3>" + display_file_});
    for (int i = 0; i < 100 && display_.empty() && pid_ > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::ifstream in(display_file_);
      std::getline(in, display_);
    }
    if (started()) setenv("DISPLAY", (":" + display_).c_str(), 1);
    // The windowed programs keep their sessions in a state folder of the benchmark's own.
    setenv("XDG_STATE_HOME", "/tmp/velkaran_bench_state", 1);
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::remove(display_file_.c_str());
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool started() const { return pid_ > 0 && !display_.empty(); }

 private:
  std::string display_file_;
  std::string display_;
  pid_t pid_ = -1;
};

}  // namespace bench
