// CPU use of a windowless program that does nothing but wait on the beam in real time, as the
// game does between frames: `retrace_idle [seconds] [flip|vsync] [scan]`. With "scan" every
// retrace also makes the picture, as a window host would. Prints frames, refresh rate, how
// often the host slept, and CPU time over wall time from getrusage.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modex/xmain.h"
#include "platform/pc/machine.h"
#include "platform/host/realtime_host.h"

namespace {

class IdleHost : public pc::RealTimeHost {
 public:
  bool scan = false;
  void on_retrace(pc::Machine& machine, uint64_t) override {
    if (scan) machine.vga().scan_out(frame_);
  }

 private:
  pc::IndexedFrame frame_;
};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  bool flip = !(argc > 2 && std::strcmp(argv[2], "vsync") == 0);
  IdleHost host;
  host.scan = argc > 3 && std::strcmp(argv[3], "scan") == 0;
  pc::Machine machine(&host);
  pc::MachineScope scope(machine);

  x_set_mode(1, 320);
  x_set_doublebuffer(280);
  const double cpu_start = cpu_seconds();
  const auto wall_start = std::chrono::steady_clock::now();
  const uint64_t frame_start = machine.frame();
  double wall = 0;
  do {
    if (flip) {
      x_page_flip(5, 5);
    } else {
      x_wait_vsync();
    }
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  } while (wall < seconds);
  const double cpu = cpu_seconds() - cpu_start;
  const uint64_t frames = machine.frame() - frame_start;
  x_text_mode();

  std::printf("%s%s: %.2f s wall, %llu frames (%.2f Hz), %llu sleeps, CPU %.3f s = %.2f%% of one core\n",
              flip ? "x_page_flip" : "x_wait_vsync", host.scan ? " + scan-out" : "", wall,
              static_cast<unsigned long long>(frames), double(frames) / wall,
              static_cast<unsigned long long>(host.sleeps()), cpu, 100.0 * cpu / wall);
  return 0;
}
