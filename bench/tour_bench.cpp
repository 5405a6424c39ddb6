// The graphics tour as a load: frames per second of a headless run, and the CPU the windowed
// tour takes while it waits on a static scene.
//
//   build/release/bench/tour_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/x_server.h"
#include "platform/host/headless_host.h"
#include "platform/pc/machine.h"
#include "tests/support/process.h"

int tour_main(int argc, char* argv[]);  // examples/tour.cpp, compiled in with main renamed

namespace {

// Runs the whole tour headless in this process, every scene moving on by itself after 120
// frames; frames are the machine's retraces.
void BM_HeadlessTour(benchmark::State& state) {
  int saved_stdout = dup(1);
  int null = open("/dev/null", O_WRONLY);
  double frames = 0;
  for (auto _ : state) {
    pc::HostOptions options;
    options.headless = true;
    pc::HeadlessHost host(options, pc::Script{}, "tour");
    pc::Machine machine(&host);
    pc::MachineScope scope(machine);
    host.attach(machine);
    char name[] = "tour", scene_frames[] = "/f120";
    char* argv[] = {name, scene_frames, nullptr};
    std::fflush(stdout);
    dup2(null, 1);  // the tour's console lines
    tour_main(2, argv);
    std::fflush(stdout);
    dup2(saved_stdout, 1);
    frames += static_cast<double>(machine.frame());
  }
  close(null);
  close(saved_stdout);
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessTour)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- The windowed tour under Xvfb -----------------------------------------------------------

// The tour's first scene (text, drawn once) waits for a key, polling once a frame: the share
// of one core the tour takes over 10 s, after a second to settle. The window shows the program
// from a process of its own, which runs the program in a child and parks copies of it there:
// the share counts the process started and every process under it.
void BM_WindowTourIdleCpu(benchmark::State& state) {
  bench::XServer x_server;
  if (!x_server.started()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  double share = 0;
  for (auto _ : state) {
    pid_t tour = process::Start({TOUR_PATH, "/f0"});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double cpu0 = process::TreeCpuSeconds(tour);
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double cpu1 = process::TreeCpuSeconds(tour);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    share = (cpu1 - cpu0) / wall;
    state.SetIterationTime(wall);
    kill(tour, SIGTERM);
    process::Wait(tour);
  }
  state.counters["cpu_percent_of_one_core"] = share * 100;
}
BENCHMARK(BM_WindowTourIdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
