// The graphics tour as a load: frames per second of a headless run, and the CPU the windowed
// tour takes while it waits on a static scene.
//
//   build/release/bench/tour_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless_host.h"
#include "platform/machine.h"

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

pid_t Spawn(std::vector<std::string> args, const char* out_path = "/dev/null") {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// User plus system time of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The tour's first scene (text, drawn once) waits for a key, polling once a frame: the share
// of one core the process takes over 10 s, after a second to settle.
void BM_WindowTourIdleCpu(benchmark::State& state) {
  std::string display_file = "/tmp/velkaran_bench_display." + std::to_string(getpid());
  pid_t xvfb = Spawn({"sh", "-c", "exec Xvfb -noreset -displayfd 3 -screen 0 1024x768x24 3>" + display_file});
  std::string display;
  for (int i = 0; i < 100 && display.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(display_file);
    std::getline(in, display);
  }
  if (xvfb < 0 || display.empty()) {
    state.SkipWithError("Xvfb did not start");
    if (xvfb > 0) kill(xvfb, SIGTERM);
    return;
  }
  setenv("DISPLAY", (":" + display).c_str(), 1);
  double share = 0;
  for (auto _ : state) {
    pid_t tour = Spawn({TOUR_PATH, "/f0"});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double cpu0 = CpuSeconds(tour);
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double cpu1 = CpuSeconds(tour);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    share = (cpu1 - cpu0) / wall;
    state.SetIterationTime(wall);
    kill(tour, SIGTERM);
    waitpid(tour, nullptr, 0);
  }
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  std::remove(display_file.c_str());
  state.counters["cpu_percent_of_one_core"] = share * 100;
}
BENCHMARK(BM_WindowTourIdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
