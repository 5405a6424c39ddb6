// The game as a load: one frame of the board in each style, a whole computer-against-computer
// game headless, start-up to the first title frame headless and in a window, and the CPU the
// windowed game takes while it waits for a person's move.
//
//   build/release/bench/game_bench
//
// It works in the build folder, where the game finds velkaran.dat. The window figures need
// Xvfb and xdotool.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "bench/x_server.h"
#include "modex/XPAL.h"
#include "modex/xmain.h"
#include "mouse/XMOUSE.h"
#include "platform/pc/machine.h"
#include "platform/host/png_file.h"
#include "rules/rules.h"
#include "screens/DRAW.h"
#include "tests/support/process.h"

#ifdef GAME_BENCH_X11
#include <array>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The game's folder, for the program and for setupgraphics in this process.
const bool in_game_folder = chdir(GAME_DIR) == 0;

std::string WriteScript(const std::string& name, const std::string& text) {
  std::string path = "/tmp/velkaran_bench_" + name + "." + std::to_string(getpid()) + ".txt";
  std::ofstream(path) << text;
  return path;
}

// ---- One frame of the board, in this process -------------------------------------------------

// The game's graphics set up once on a machine without a host: its clock is virtual, so the
// waits for the retrace in the palette upload and the page flip take no time of their own.
// What a frame costs is the drawing through the model of the adapter (clear, 768 palette
// writes, board picture, pieces, pointer, highlight, figure) plus the polls of those two
// waits, which step through every change of the status register up to the retrace - about a
// thousand a frame, each seen by a few polls. BM_DrawWaitsOnly measures the polls alone; the
// drawing alone is the difference. No host means no scan-out: BM_BoardDrawAndScanOut adds one.
struct GameScreen {
  pc::Machine machine;
  pc::MachineScope scope{machine};
  GameScreen() {
    setupgraphics();
    // The pointer over square 21, so that every frame also draws the highlight.
    MouseX = 117;
    MouseY = 164;
  }
};

GameScreen& Screen() {
  static GameScreen screen;
  return screen;
}

// Board::Draw(style, winner): style 0 flat, 1 three-dimensional; winner 2 during play, 0 the
// bouncing no-winner figure (flat only). The opening position: 24 pieces.
void BM_BoardDraw(benchmark::State& state) {
  if (!in_game_folder) return state.SkipWithError("no game folder " GAME_DIR);
  GameScreen& screen = Screen();
  Board board(start);
  const int style = static_cast<int>(state.range(0)), winner = static_cast<int>(state.range(1));
  const uint64_t first_frame = screen.machine.frame();
  for (auto _ : state) board.Draw(style, winner);
  state.counters["model_frames_per_draw"] =
      benchmark::Counter(double(screen.machine.frame() - first_frame), benchmark::Counter::kAvgIterations);
  state.counters["draws_per_cpu_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BoardDraw)
    ->ArgNames({"style", "winner"})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond);

// A frame as a host shows it: drawn, then scanned out of the adapter into an indexed picture.
void BM_BoardDrawAndScanOut(benchmark::State& state) {
  if (!in_game_folder) return state.SkipWithError("no game folder " GAME_DIR);
  GameScreen& screen = Screen();
  Board board(start);
  pc::IndexedFrame frame;
  for (auto _ : state) {
    board.Draw(static_cast<int>(state.range(0)), 2);
    screen.machine.vga().scan_out(frame);
  }
}
BENCHMARK(BM_BoardDrawAndScanOut)->ArgName("style")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What Board::Draw spends on its two waits alone: the retrace wait of the palette upload (no
// colours written) and the page flip.
void BM_DrawWaitsOnly(benchmark::State& state) {
  if (!in_game_folder) return state.SkipWithError("no game folder " GAME_DIR);
  Screen();
  for (auto _ : state) {
    x_put_pal_raw(pal, 0, 0);
    x_page_flip(5, 5);
  }
}
BENCHMARK(BM_DrawWaitsOnly)->Unit(benchmark::kMicrosecond);

// ---- The built program, headless ---------------------------------------------------------------

// A click on the title (the pointer starts at the centre, away from the buttons) starts a game
// of the computer against itself at level 1 for both sides; it runs into the result display,
// whose figure keeps bouncing, until the frame limit ends the run (status 4). Wall time from
// launch to the end of the process.
constexpr int GAME_FRAMES = 2000;
void BM_HeadlessComputerGame(benchmark::State& state) {
  if (!in_game_folder) return state.SkipWithError("no game folder " GAME_DIR);
  std::string script = WriteScript("cvc", "at 10 press left\nat 12 release left\n");
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    pid_t game = process::Start({"./velkaran", "--headless", "--frame-limit=" + std::to_string(GAME_FRAMES),
                                 "--script=" + script, "/rC", "/bC"});
    process::Ending ending = process::Wait(game);
    double seconds = SecondsSince(start);
    if (ending.status != 4) {
      state.SkipWithError("the game did not run to the frame limit");
      break;
    }
    state.SetIterationTime(seconds);
    wall += seconds;
    cpu += ending.cpu_seconds;
  }
  std::remove(script.c_str());
  if (wall > 0) {
    state.counters["frames_per_second"] = double(GAME_FRAMES) * double(state.iterations()) / wall;
    state.counters["cpu_share_of_wall"] = cpu / wall;
  }
}
BENCHMARK(BM_HeadlessComputerGame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Start-up headless: launch to the first title frame (frame 3: the mode is set at frame 1, the
// title palette waits for frame 2, the first title page is shown at frame 3), where an Escape
// is waiting, so the program quits at once. With `usage` the program only prints its usage text
// ("?"), before anything is loaded: the cost of starting the process at all.
void BM_StartupHeadless(benchmark::State& state) {
  if (!in_game_folder) return state.SkipWithError("no game folder " GAME_DIR);
  const bool usage = state.range(0) == 1;
  std::string script = WriteScript("escape", "at 3 key Escape\n");
  for (auto _ : state) {
    auto start = Clock::now();
    pid_t game = usage ? process::Start({"./velkaran", "?"})
                       : process::Start({"./velkaran", "--headless", "--script=" + script});
    process::Ending ending = process::Wait(game);
    if (ending.status != 0) {
      state.SkipWithError("the program did not end with status 0");
      break;
    }
    state.SetIterationTime(SecondsSince(start));
  }
  std::remove(script.c_str());
}
BENCHMARK(BM_StartupHeadless)
    ->ArgName("usage")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

#ifdef GAME_BENCH_X11

// ---- The built program in a window under Xvfb ------------------------------------------------

// The part of the window looked at: a square in the middle, under the pointer of the title.
constexpr int PATCH_X = 288, PATCH_Y = 208, PATCH_SIDE = 64;

// The patch as the window shows frame `picture` (at twice its size), as 0xRRGGBB.
std::vector<uint32_t> Patch(const pc::IndexedFrame& picture) {
  const std::array<uint32_t, 256> colours = pc::pixel_colours(picture.palette, pc::PixelOrder::Argb);
  std::vector<uint32_t> patch;
  for (int y = PATCH_Y; y < PATCH_Y + PATCH_SIDE; ++y) {
    for (int x = PATCH_X; x < PATCH_X + PATCH_SIDE; ++x) {
      patch.push_back(colours[picture.at(x / 2, y / 2)] & 0xFFFFFF);
    }
  }
  return patch;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The X side: finds the game's window and reads the patch from it.
class Watcher {
 public:
  Watcher() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreXErrors); }
  ~Watcher() {
    if (display_) XCloseDisplay(display_);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  bool connected() const { return display_ != nullptr; }

  // The mapped top-level window named `name`, or 0.
  Window Find(const char* name) {
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* title = nullptr;
      XWindowAttributes attributes;
      if (XFetchName(display_, children[i], &title) && title && std::string(title) == name &&
          XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable) {
        found = children[i];
      }
      if (title) XFree(title);
    }
    if (children) XFree(children);
    return found;
  }

  std::optional<std::vector<uint32_t>> Read(Window window) {
    XImage* image = XGetImage(display_, window, PATCH_X, PATCH_Y, PATCH_SIDE, PATCH_SIDE, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    std::vector<uint32_t> patch;
    for (int y = 0; y < PATCH_SIDE; ++y) {
      for (int x = 0; x < PATCH_SIDE; ++x) patch.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return patch;
  }

 private:
  Display* display_;
};

// The first title frames as the headless run draws them: frame 3, the first shown, and frame 4.
std::vector<std::vector<uint32_t>> TitlePatches() {
  std::string dir = "/tmp/velkaran_bench_title." + std::to_string(getpid());
  std::string script = WriteScript("title", "at 5 key Escape\n");
  process::Wait(
      process::Start({"./velkaran", "--headless", "--script=" + script, "--frames=" + dir, "--frame-select=3-4"}));
  std::vector<std::vector<uint32_t>> patches;
  for (const char* frame : {"/frame-000003.png", "/frame-000004.png"}) {
    std::string error;
    if (auto picture = pc::read_png(dir + frame, error)) patches.push_back(Patch(*picture));
    std::remove((dir + frame).c_str());
  }
  std::remove(dir.c_str());
  std::remove(script.c_str());
  return patches;
}

// Start-up in the window: launch to the first moment the window shows the title, looked at
// every millisecond. The window's clock keeps pace with the wall clock, so this includes the
// real waits for the first three retraces. Also reported: launch to the window's mapping.
void BM_StartupWindow(benchmark::State& state) {
  if (!in_game_folder) return state.SkipWithError("no game folder " GAME_DIR);
  bench::XServer x_server;
  if (!x_server.started()) return state.SkipWithError("Xvfb did not start");
  Watcher watcher;
  if (!watcher.connected()) return state.SkipWithError("no connection to Xvfb");
  auto title = TitlePatches();
  if (title.size() != 2) return state.SkipWithError("no headless title frames");
  double mapped_total = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    pid_t game = process::Start({"./velkaran"});
    Window window = 0;
    double mapped = 0, shown = 0;
    while (shown == 0 && SecondsSince(start) < 10) {
      if (!window && (window = watcher.Find("Velkaran"))) mapped = SecondsSince(start);
      if (window) {
        auto patch = watcher.Read(window);
        if (patch && (*patch == title[0] || *patch == title[1])) shown = SecondsSince(start);
      }
      if (shown == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(game, SIGTERM);
    process::Wait(game);
    if (shown == 0) {
      state.SkipWithError("the window did not show the title within 10 s");
      break;
    }
    state.SetIterationTime(shown);
    mapped_total += mapped;
  }
  if (state.iterations() > 0) state.counters["window_mapped_ms"] = 1000 * mapped_total / double(state.iterations());
}
BENCHMARK(BM_StartupWindow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The windowed game waiting for a person's move: a click starts the game (red the computer,
// black the person, who moves first), the pointer rests beside the board, and the share of one
// core the process takes over 10 s is measured after a second to settle.
void BM_WindowGameIdleCpu(benchmark::State& state) {
  if (!in_game_folder) return state.SkipWithError("no game folder " GAME_DIR);
  bench::XServer x_server;
  if (!x_server.started()) return state.SkipWithError("Xvfb did not start");
  Watcher watcher;
  if (!watcher.connected()) return state.SkipWithError("no connection to Xvfb");
  auto title = TitlePatches();
  if (title.size() != 2) return state.SkipWithError("no headless title frames");
  double share = 0;
  for (auto _ : state) {
    process::Wait(process::Start({"xdotool", "mousemove", "0", "0"}));
    auto start = Clock::now();
    pid_t game = process::Start({"./velkaran"});
    Window window = 0;
    std::optional<std::vector<uint32_t>> patch;
    while (SecondsSince(start) < 10 && !(patch && *patch == title[1])) {
      if (!window) window = watcher.Find("Velkaran");
      if (window) patch = watcher.Read(window);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string id = std::to_string(window);
    process::Wait(process::Start(
        {"xdotool", "mousemove", "--window", id, "40", "40", "click", "1", "mousemove", "--window", id, "20", "460"}));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    patch = watcher.Read(window);
    if (!patch || *patch == title[1]) {
      kill(game, SIGTERM);
      process::Wait(game);
      state.SkipWithError("the game did not start");
      break;
    }
    double cpu0 = process::CpuSeconds(game);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double cpu1 = process::CpuSeconds(game);
    double wall = SecondsSince(t0);
    share = (cpu1 - cpu0) / wall;
    state.SetIterationTime(wall);
    kill(game, SIGTERM);
    process::Wait(game);
  }
  state.counters["cpu_percent_of_one_core"] = share * 100;
}
BENCHMARK(BM_WindowGameIdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Resuming a ten-minute session of the computer against itself (36,000 frames at the game's
// 59.7 Hz): recorded headless with its check lines (a click starts a game; every 900 frames one
// key ends the game or its result and another starts the next game), then taken over in a
// window with --resume. Wall time from launch to the hand-over, which the session's script
// tells (the line "# taken over at frame N"), looked at every millisecond; also the CPU the
// program took by then.
constexpr uint64_t RESUME_FRAMES = 36'000;
void BM_ResumeComputerSession(benchmark::State& state) {
  if (!in_game_folder) return state.SkipWithError("no game folder " GAME_DIR);
  bench::XServer x_server;
  if (!x_server.started()) return state.SkipWithError("Xvfb did not start");
  std::string input = "at 10 press left\nat 12 release left\n";
  for (uint64_t f = 900; f < RESUME_FRAMES; f += 900) {
    input += "at " + std::to_string(f) + " key x\nat " + std::to_string(f + 30) + " key x\n";
  }
  std::string script = WriteScript("session_input", input);
  std::string recorded = "/tmp/velkaran_bench_session." + std::to_string(getpid()) + ".txt";
  process::Wait(process::Start({"./velkaran", "--headless", "--script=" + script, "--record=" + recorded,
                                "--frame-limit=" + std::to_string(RESUME_FRAMES), "/rC", "/bC"}));
  std::string text;
  {
    std::ifstream in(recorded);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  if (text.find(" check ") == std::string::npos) return state.SkipWithError("no session was recorded");
  std::string resumed = recorded + ".resumed";
  double cpu_total = 0;
  for (auto _ : state) {
    std::ofstream(resumed) << text;
    auto start = Clock::now();
    pid_t game = process::Start({"./velkaran", "--resume=" + resumed});
    double seconds = 0;
    while (seconds == 0 && SecondsSince(start) < 60) {
      std::ifstream in(resumed);
      std::string line;
      while (std::getline(in, line)) {
        if (line.rfind("# taken over", 0) == 0) seconds = SecondsSince(start);
      }
      if (seconds == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cpu_total += process::CpuSeconds(game);
    kill(game, SIGTERM);
    process::Wait(game);
    if (seconds == 0) {
      state.SkipWithError("the session was not taken over within 60 s");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::remove(script.c_str());
  std::remove(recorded.c_str());
  std::remove(resumed.c_str());
  if (state.iterations() > 0) state.counters["cpu_seconds"] = cpu_total / double(state.iterations());
}
BENCHMARK(BM_ResumeComputerSession)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

#endif  // GAME_BENCH_X11

}  // namespace
