// An X server of the benchmark's own (Xvfb), for the figures of a program in its window.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/process.h"

namespace bench {

// An X server for the lifetime of the object, with DISPLAY pointing at it. started() is false
// when Xvfb could not be run.
class XServer {
 public:
  XServer() {
    display_file_ = "/tmp/velkaran_bench_display." + std::to_string(getpid());
    pid_ = process::Start({"sh", "-c", "exec Xvfb -noreset -displayfd 3 -screen 0 1024x768x24 3>" + display_file_});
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
      process::Wait(pid_);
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
