// The game as a load: one frame of the board in each style, a whole computer-against-computer
// game headless, start-up to the first title frame headless and in a window, the CPU the
// windowed game takes while it waits for a person's move, and a ten-minute session resumed in
// the window and gone back in with F9.
//
//   build/release/bench/game_bench
//
// It works in the build folder, where the game finds velkaran.dat. The window figures need
// Xvfb (with its test and shared-memory extensions) and xdotool.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/x_server.h"
#include "modex/XPAL.h"
#include "modex/xmain.h"
#include "mouse/XMOUSE.h"
#include "platform/host/png_file.h"
#include "platform/host/script.h"
#include "platform/host/session.h"
#include "platform/pc/machine.h"
#include "rules/rules.h"
#include "screens/DRAW.h"
#include "tests/support/process.h"

#ifdef GAME_BENCH_X11
#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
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

// A hash of a whole picture as 0xRRGGBB pixels row after row (FNV-1a over whole pixels rather
// than bytes): what the window shows and what it should show are compared through it, so that
// a capture costs no more than its reading.
class PictureHash {
 public:
  void add(uint32_t rgb) { hash_ = (hash_ ^ (rgb & 0xFFFFFF)) * 0x100000001b3; }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325;
};

// The hash of the window as it shows `picture` at twice its size, filling the window.
uint64_t DoubledPictureHash(const pc::IndexedFrame& picture) {
  const std::array<uint32_t, 256> colours = pc::pixel_colours(picture.palette, pc::PixelOrder::Argb);
  PictureHash hash;
  for (int y = 0; y < 2 * picture.height; ++y) {
    for (int x = 0; x < 2 * picture.width; ++x) hash.add(colours[picture.at(x / 2, y / 2)]);
  }
  return hash.value();
}

// The X side: finds the game's window, reads the patch from it or hashes all of it, and plays
// the person at the keyboard through the server's test extension: the key reaches the server
// from this process at the moment taken, not from a program started to send it.
class Watcher {
 public:
  Watcher() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(IgnoreXErrors); }
  ~Watcher() {
    DropSharedImage();
    if (display_) XCloseDisplay(display_);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  bool connected() const { return display_ != nullptr; }
  bool can_press_keys() {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display_, &event, &error, &major, &minor);
  }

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

  // Where the window lies on the screen, and its size.
  struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    bool covers(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  };
  std::optional<Placement> Place(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
    Placement placement;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &placement.x, &placement.y, &child);
    placement.width = attributes.width;
    placement.height = attributes.height;
    return placement;
  }

  // PictureHash of everything the window shows, width by height pixels from its corner. Read
  // through memory shared with the server when it offers that: a 640x480 window then costs the
  // server one copy and this process one pass, well under a millisecond, where the socket would
  // carry 1.2 MB a look.
  std::optional<uint64_t> HashWindow(Window window, int width, int height) {
    if (shared_ok_ && (!shared_ || shared_->width != width || shared_->height != height)) {
      MakeSharedImage(window, width, height);
    }
    if (shared_ && XShmGetImage(display_, window, shared_, 0, 0, AllPlanes)) return HashImage(shared_);
    shared_ok_ = false;
    XImage* image = XGetImage(display_, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    std::optional<uint64_t> hash = HashImage(image);
    XDestroyImage(image);
    return hash;
  }

  // Keyboard input to `window` whatever the pointer is over.
  void Focus(Window window) {
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }
  void MovePointer(int x, int y) {
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
  }
  // Where the pointer is on the screen.
  std::pair<int, int> Pointer() {
    Window root = 0, child = 0;
    int x = -1, y = -1, window_x = 0, window_y = 0;
    unsigned buttons = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &window_x, &window_y, &buttons);
    return {x, y};
  }
  // Presses and releases the key as the keyboard would; on the way to the server when this
  // returns.
  void Tap(KeySym key) {
    KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
  }

 private:
  // Pictures of 24-bit true colour only, whose pixel values are 0xRRGGBB.
  static std::optional<uint64_t> HashImage(XImage* image) {
    if (image->red_mask != 0xFF0000 || image->green_mask != 0xFF00 || image->blue_mask != 0xFF) return std::nullopt;
    PictureHash hash;
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && image->bytes_per_line % 4 == 0;
    for (int y = 0; y < image->height; ++y) {
      if (direct) {
        const auto* row = reinterpret_cast<const uint32_t*>(image->data + size_t(y) * size_t(image->bytes_per_line));
        for (int x = 0; x < image->width; ++x) hash.add(row[x]);
      } else {
        for (int x = 0; x < image->width; ++x) hash.add(uint32_t(XGetPixel(image, x, y)));
      }
    }
    return hash.value();
  }

  void MakeSharedImage(Window window, int width, int height) {
    DropSharedImage();
    XWindowAttributes attributes;
    if (!XShmQueryExtension(display_) || !XGetWindowAttributes(display_, window, &attributes)) {
      shared_ok_ = false;
      return;
    }
    XImage* image = XShmCreateImage(display_, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr,
                                    &segment_, unsigned(width), unsigned(height));
    if (!image) {
      shared_ok_ = false;
      return;
    }
    segment_.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    void* memory = segment_.shmid >= 0 ? shmat(segment_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (memory == reinterpret_cast<void*>(-1)) {
      if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
      XDestroyImage(image);
      shared_ok_ = false;
      return;
    }
    segment_.shmaddr = image->data = static_cast<char*>(memory);
    segment_.readOnly = False;
    XShmAttach(display_, &segment_);
    XSync(display_, False);
    // The segment goes once both sides have let go of it, however this process ends.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    shared_ = image;
  }

  void DropSharedImage() {
    if (!shared_) return;
    XShmDetach(display_, &segment_);
    XSync(display_, False);
    shmdt(segment_.shmaddr);
    shared_->data = nullptr;
    XDestroyImage(shared_);
    shared_ = nullptr;
  }

  Display* display_;
  XShmSegmentInfo segment_{};
  XImage* shared_ = nullptr;
  bool shared_ok_ = true;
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
// core the game takes over 10 s is measured after a second to settle: the window's process,
// the program's under it and the program's parked copies (which sleep).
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
    double cpu0 = process::TreeCpuSeconds(game);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double cpu1 = process::TreeCpuSeconds(game);
    double wall = SecondsSince(t0);
    share = (cpu1 - cpu0) / wall;
    state.SetIterationTime(wall);
    kill(game, SIGTERM);
    process::Wait(game);
  }
  state.counters["cpu_percent_of_one_core"] = share * 100;
}
BENCHMARK(BM_WindowGameIdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- A ten-minute session of the computer against itself -------------------------------------

// 36,000 frames at the game's 59.7 Hz, recorded headless with its check lines: a click starts a
// game; every 900 frames one key ends the game or its result and another starts the next game.
// Recorded once a run of this program, for the resume and take-back figures.
constexpr uint64_t SESSION_FRAMES = 36'000;

struct RecordedSession {
  std::string path;
  std::string text;
  uint64_t last_frame = 0;  // the last frame a line names: where a resume hands over
  RecordedSession() = default;
  RecordedSession(const RecordedSession&) = delete;
  RecordedSession& operator=(const RecordedSession&) = delete;
  ~RecordedSession() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// The session, or nothing when it could not be recorded.
const RecordedSession* ComputerSession() {
  static RecordedSession session;
  static const bool recorded = [] {
    std::string input = "at 10 press left\nat 12 release left\n";
    for (uint64_t f = 900; f < SESSION_FRAMES; f += 900) {
      input += "at " + std::to_string(f) + " key x\nat " + std::to_string(f + 30) + " key x\n";
    }
    std::string script = WriteScript("session_input", input);
    session.path = "/tmp/velkaran_bench_session." + std::to_string(getpid()) + ".txt";
    process::Wait(process::Start({"./velkaran", "--headless", "--script=" + script, "--record=" + session.path,
                                  "--frame-limit=" + std::to_string(SESSION_FRAMES), "/rC", "/bC"}));
    std::remove(script.c_str());
    session.text = process::ReadAll(session.path);
    std::string error;
    std::optional<pc::Script> parsed = pc::parse_script(session.text, session.path, error);
    if (!parsed || parsed->checks.empty()) return false;
    session.last_frame = parsed->last_frame();
    return true;
  }();
  return recorded ? &session : nullptr;
}

// A folder of the benchmark's own for a session taken over in the window, which writes on in
// it and keeps the play a take-back cuts off in files beside it; removed with everything in it.
class SessionFolder {
 public:
  explicit SessionFolder(const std::string& name)
      : folder_("/tmp/velkaran_bench_" + name + "." + std::to_string(getpid())) {
    std::filesystem::create_directories(folder_);
  }
  ~SessionFolder() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  SessionFolder(const SessionFolder&) = delete;
  SessionFolder& operator=(const SessionFolder&) = delete;
  std::string file(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

// The frame of the last take-over a session's text tells of ("# taken over at frame N"), once
// the check line of that frame is written too; only whole lines count, since the window's
// process may be writing.
struct TakeOver {
  uint64_t frame = 0;
  uint64_t digest = 0;
};
std::optional<TakeOver> LastTakeOver(const std::string& text) {
  const std::string mark = "# taken over at frame ";
  size_t at = text.rfind(mark);
  if (at == std::string::npos) return std::nullopt;
  size_t end = text.find('\n', at);
  if (end == std::string::npos) return std::nullopt;
  TakeOver take_over;
  take_over.frame = std::stoull(text.substr(at + mark.size(), end - at - mark.size()));
  const std::string check = "at " + std::to_string(take_over.frame) + " check ";
  size_t line = text.find(check);
  while (line != std::string::npos && line > 0 && text[line - 1] != '\n') line = text.find(check, line + 1);
  if (line == std::string::npos) return std::nullopt;
  size_t digest_end = text.find('\n', line);
  if (digest_end == std::string::npos) return std::nullopt;
  take_over.digest = std::stoull(text.substr(line + check.size(), digest_end - line - check.size()), nullptr, 16);
  return take_over;
}

// Starts the window on `session` with --resume and waits for the hand-over: the seconds from
// launch to the moment the session's file tells of it (looked at every millisecond), or nothing
// after `limit` seconds.
std::optional<double> ResumeInWindow(const std::string& session, pid_t& game, double limit) {
  auto start = Clock::now();
  game = process::Start({"./velkaran", "--resume=" + session});
  while (SecondsSince(start) < limit) {
    if (LastTakeOver(process::ReadAll(session))) return SecondsSince(start);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

void EndGame(pid_t game) {
  kill(game, SIGTERM);
  process::Wait(game);
}

// Resuming the session: taken over in a window with --resume. Wall time from launch to the
// hand-over, which the session's file tells (the line "# taken over at frame N"), looked at
// every millisecond; also the CPU the game took by then (the window's process and everything
// under it). Each time the same session is also replayed headless to the frame it was
// taken over at, the whole process timed: the window's replay runs in the program's process at
// full speed too, so the ratio of the two is what resuming in a window costs beyond the replay.
void BM_ResumeComputerSession(benchmark::State& state) {
  if (!in_game_folder) return state.SkipWithError("no game folder " GAME_DIR);
  bench::XServer x_server;
  if (!x_server.started()) return state.SkipWithError("Xvfb did not start");
  const RecordedSession* recorded = ComputerSession();
  if (!recorded) return state.SkipWithError("no session was recorded");
  SessionFolder folder("resume");
  const std::string resumed = folder.file("session.txt");
  double cpu_total = 0, resume_total = 0, headless_total = 0;
  for (auto _ : state) {
    process::WriteAll(resumed, recorded->text);
    pid_t game = -1;
    std::optional<double> seconds = ResumeInWindow(resumed, game, 60);
    cpu_total += process::TreeCpuSeconds(game);
    EndGame(game);
    if (!seconds) return state.SkipWithError("the session was not taken over within 60 s");
    state.SetIterationTime(*seconds);
    resume_total += *seconds;

    // Headless, the run ends at the frame limit (status 4) once the frame after the last one
    // the session names has been drawn.
    auto start = Clock::now();
    process::Ending ending =
        process::Wait(process::Start({"./velkaran", "--headless", "--script=" + recorded->path,
                                      "--frame-limit=" + std::to_string(recorded->last_frame + 1)}));
    headless_total += SecondsSince(start);
    if (ending.status != 4) return state.SkipWithError("the headless replay did not run to the frame limit");
  }
  if (state.iterations() == 0) return;
  const double n = double(state.iterations());
  state.counters["cpu_seconds"] = cpu_total / n;
  state.counters["headless_ms"] = 1000 * headless_total / n;
  state.counters["resume_per_headless"] = resume_total / headless_total;
}
BENCHMARK(BM_ResumeComputerSession)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Going back in the session: taken over in the window with --resume, played on for two
// seconds, then F9 pressed five times, each after the picture of the last press has been
// found and two seconds more of play. Each time: wall time from the key to the moment the
// window shows the picture of the frame the take-back goes to.
//
// How that moment is found. From the key on, the whole window is read and hashed every
// millisecond, each read stamped with the times it was asked for and answered, and the
// session's file is read each time too, until the file tells of a new take-over: the line
// "# taken over at frame N" and the check line of frame N. The window's process writes those
// two lines as the program hands over at N, before it presents frame N; so the presentation
// comes after the last read of the file that did not show them (or after the key). Then the
// session as it stood then is replayed headless up to N, its frame N written as a picture (whose
// digest must be that of the check line: it is the picture the window was given) and hashed as
// the window shows it at twice its size. The moment is the answer to the first read of the
// window that shows it among those answered after that last read of the file. The read before
// it did not show it, or came before the lines were written, so the window showed frame N after
// that read was asked for: the figure is late by at most the span from there to the answer
// (uncertainty_ms, its mean). The figure is the mean of the presses; median_ms and worst_ms are
// counters. The headless replay runs between two presses, while the window plays on.
constexpr int TAKE_BACK_PRESSES = 5;

struct WindowRead {
  Clock::time_point asked, answered;
  uint64_t hash = 0;
};

// The frame N of the take-over as the window shows it, from the session's text as it stood at
// the take-over: its hash, or nothing with `error` set.
std::optional<uint64_t> ExpectedWindowHash(const std::string& text, const TakeOver& take_over,
                                           const Watcher::Placement& window, const SessionFolder& folder,
                                           std::string& error) {
  const std::string script = folder.file("cut.txt"), frames = folder.file("frames");
  process::WriteAll(script, text);
  std::filesystem::create_directories(frames);
  process::Ending ending = process::Wait(process::Start(
      {"./velkaran", "--headless", "--script=" + script, "--frame-limit=" + std::to_string(take_over.frame + 1),
       "--frames=" + frames, "--frame-select=" + std::to_string(take_over.frame)}));
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(take_over.frame));
  std::optional<pc::IndexedFrame> picture = pc::read_png(frames + name, error);
  std::error_code ec;
  std::filesystem::remove_all(frames, ec);
  if (ending.status != 4) {
    error = "the headless replay of the cut session ended with status " + std::to_string(ending.status);
    return std::nullopt;
  }
  if (!picture) return std::nullopt;
  if (pc::frame_digest(*picture) != take_over.digest) {
    error = "the headless frame " + std::to_string(take_over.frame) + " is not the one the window was given";
    return std::nullopt;
  }
  if (2 * picture->width != window.width || 2 * picture->height != window.height) {
    error = "the window is not twice the picture's size";
    return std::nullopt;
  }
  return DoubledPictureHash(*picture);
}

void BM_TakeBackComputerSession(benchmark::State& state) {
  if (!in_game_folder) return state.SkipWithError("no game folder " GAME_DIR);
  bench::XServer x_server;
  if (!x_server.started()) return state.SkipWithError("Xvfb did not start");
  Watcher watcher;
  if (!watcher.connected()) return state.SkipWithError("no connection to Xvfb");
  if (!watcher.can_press_keys()) return state.SkipWithError("Xvfb has no test extension");
  const RecordedSession* recorded = ComputerSession();
  if (!recorded) return state.SkipWithError("no session was recorded");
  SessionFolder folder("take_back");
  const std::string session = folder.file("session.txt");
  process::WriteAll(session, recorded->text);

  // The pointer stays off the window: over it, the window would hand it to the program at each
  // take-over, and the program would draw it elsewhere than the headless replay does.
  watcher.MovePointer(0, 0);
  pid_t game = -1;
  if (!ResumeInWindow(session, game, 60)) {
    EndGame(game);
    return state.SkipWithError("the session was not taken over within 60 s");
  }
  Window window = 0;
  for (int i = 0; i < 1000 && !(window = watcher.Find("Velkaran")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::optional<Watcher::Placement> placement;
  if (window) placement = watcher.Place(window);
  auto [pointer_x, pointer_y] = watcher.Pointer();
  if (!placement || placement->covers(pointer_x, pointer_y)) {
    EndGame(game);
    return state.SkipWithError("no window, or one under the pointer");
  }
  watcher.Focus(window);
  std::this_thread::sleep_for(std::chrono::seconds(2));

  std::vector<double> latencies;
  double uncertainty_total = 0;
  for (auto _ : state) {
    std::optional<TakeOver> before = LastTakeOver(process::ReadAll(session));
    std::vector<WindowRead> reads;
    std::optional<TakeOver> take_over;
    std::string text_then;
    const auto key = Clock::now();
    Clock::time_point unseen = key, seen{};
    watcher.Tap(XK_F9);
    while (SecondsSince(key) < 5) {
      WindowRead read;
      read.asked = Clock::now();
      std::optional<uint64_t> hash = watcher.HashWindow(window, placement->width, placement->height);
      read.answered = Clock::now();
      if (!hash) break;
      read.hash = *hash;
      reads.push_back(read);
      if (take_over) {
        // A little longer, for the picture's presentation after the lines.
        if (Clock::now() - seen > std::chrono::milliseconds(100)) break;
      } else {
        auto looked = Clock::now();
        std::string text = process::ReadAll(session);
        std::optional<TakeOver> now = LastTakeOver(text);
        if (now && (!before || now->frame != before->frame)) {
          take_over = now;
          text_then = std::move(text);
          seen = looked;
        } else {
          unseen = looked;
        }
      }
      std::this_thread::sleep_until(read.asked + std::chrono::milliseconds(1));
    }
    if (!take_over) {
      state.SkipWithError("no take-over within 5 s of F9");
      break;
    }
    std::string error;
    std::optional<uint64_t> expected = ExpectedWindowHash(text_then, *take_over, *placement, folder, error);
    if (!expected) {
      state.SkipWithError(error.c_str());
      break;
    }
    std::optional<double> latency;
    for (size_t i = 0; i < reads.size() && !latency; ++i) {
      if (reads[i].answered < unseen || reads[i].hash != *expected) continue;
      latency = std::chrono::duration<double>(reads[i].answered - key).count();
      Clock::time_point not_yet = i > 0 ? reads[i - 1].asked : key;
      uncertainty_total += std::chrono::duration<double>(reads[i].answered - not_yet).count();
    }
    if (!latency) {
      state.SkipWithError(("the window did not show frame " + std::to_string(take_over->frame)).c_str());
      break;
    }
    state.SetIterationTime(*latency);
    latencies.push_back(*latency);
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  EndGame(game);
  if (latencies.empty()) return;
  std::sort(latencies.begin(), latencies.end());
  state.counters["median_ms"] = 1000 * latencies[latencies.size() / 2];
  state.counters["worst_ms"] = 1000 * latencies.back();
  state.counters["uncertainty_ms"] = 1000 * uncertainty_total / double(latencies.size());
}
BENCHMARK(BM_TakeBackComputerSession)->Iterations(TAKE_BACK_PRESSES)->UseManualTime()->Unit(benchmark::kMillisecond);

#endif  // GAME_BENCH_X11

}  // namespace
