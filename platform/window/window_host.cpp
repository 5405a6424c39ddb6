#include "platform/window/window_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include "platform/host/host_support.h"
#include "platform/host/live_input.h"
#include "platform/pc/machine.h"
#include "platform/host/png_file.h"
#include "platform/host/script.h"
#include "platform/host/session.h"
#include "platform/window/window_manager.h"
#include "platform/host/xdg_paths.h"

// Last: it brings the X headers, whose macros (None, Bool, Status, ...) would clash with names
// of the headers above.
#include <SDL_syswm.h>

namespace pc {

namespace {

using WallClock = std::chrono::steady_clock;

// When the program has kept the CPU this much longer than model time allowed, the clock is set
// back to model time instead of letting the program race until it has caught up.
constexpr Nanos MAX_BEHIND = 50'000'000;

// The first window is the largest whole multiple of the picture that takes at most this share
// of the screen's usable width and height.
constexpr double COMFORTABLE_SHARE = 0.85;

// The shortest wall time between two pictures presented when model time runs faster than the
// wall clock: about a screen refresh.
constexpr auto FASTEST_PRESENT = std::chrono::milliseconds(14);

// How far F9 goes back in a session: seconds of play (model time).
constexpr double REWIND_SECONDS = 5.0;
// How long the title bar tells where a screenshot went.
constexpr auto NOTICE_TIME = std::chrono::seconds(4);
// While a session is replayed, how often the window takes its events and shows the progress
// (drawing the bar costs a few milliseconds under a software renderer).
constexpr auto REPLAY_REFRESH = std::chrono::milliseconds(100);

// SDL key codes of the keys that reach the program as named keys (printable characters come
// as text input instead). F7, F8, F9, F11 and F12 are the window's own and never reach it.
struct KeyMapping {
  SDL_Keycode sdl;
  const char* name;
};
constexpr KeyMapping KEY_MAPPINGS[] = {
    {SDLK_ESCAPE, "Escape"}, {SDLK_RETURN, "Enter"},  {SDLK_KP_ENTER, "Enter"}, {SDLK_BACKSPACE, "Backspace"},
    {SDLK_TAB, "Tab"},       {SDLK_F1, "F1"},         {SDLK_F2, "F2"},          {SDLK_F3, "F3"},
    {SDLK_F4, "F4"},         {SDLK_F5, "F5"},         {SDLK_F6, "F6"},          {SDLK_F10, "F10"},
    {SDLK_HOME, "Home"},     {SDLK_UP, "Up"},         {SDLK_PAGEUP, "PageUp"},  {SDLK_LEFT, "Left"},
    {SDLK_RIGHT, "Right"},   {SDLK_END, "End"},       {SDLK_DOWN, "Down"},      {SDLK_PAGEDOWN, "PageDown"},
    {SDLK_INSERT, "Insert"}, {SDLK_DELETE, "Delete"},
};

// The speeds the window's keys step through.
constexpr double SPEED_STEPS[] = {0.25, 0.5, 1, 2, 4, 8};

// "velkaran" becomes "Velkaran": the program's name as a title.
std::string title_of(const std::string& program) {
  std::string title = program;
  if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return title;
}

std::string speed_text(double speed) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", speed);
  return text;
}

// The folder of the running program, for files installed beside it.
std::string program_folder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// A PNG file as 32-bit RGBA, for the window's icon. Nothing when it cannot be read.
SDL_Surface* load_icon(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return nullptr;
  image.format = PNG_FORMAT_RGBA;
  constexpr png_uint_32 MAX_SIDE = 1024;
  if (image.width == 0 || image.height == 0 || image.width > MAX_SIDE || image.height > MAX_SIDE) {
    png_image_free(&image);
    return nullptr;
  }
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, int(image.width), int(image.height), 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    png_image_free(&image);
    return nullptr;
  }
  if (!png_image_finish_read(&image, nullptr, surface->pixels, surface->pitch, nullptr)) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return surface;
}

class WindowHost : public Host {
 public:
  WindowHost(const HostStart& start, std::unique_ptr<SessionRecorder> recorder)
      : start_(start),
        program_(start.program),
        title_(title_of(start.program)),
        recorder_(std::move(recorder)),
        frames_(start.options),
        speed_(start.options.speed),
        base_wall_(WallClock::now()) {
    if (start.resume) {
      player_.emplace(start.resume->script, start.resume->path);
      hand_over_ = start.resume->hand_over;
      replaying_ = true;
    }
    if (start.takeover) {
      speed_ = start.takeover->speed;
      // The program's console lines were printed when the session first ran.
      std::fflush(stdout);
      saved_stdout_ = dup(STDOUT_FILENO);
      int null = open("/dev/null", O_WRONLY);
      if (saved_stdout_ >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
      if (null >= 0) close(null);
    }
  }

  ~WindowHost() override {
    final_check();
    if (replaying_ && machine_) {
      host_message(program_.c_str(), "the program ended at frame " + std::to_string(machine_->frame()) +
                                         " while its session was replayed, before frame " + std::to_string(hand_over_) +
                                         ": there is nothing to take over");
    }
    restore_stdout();
    // When the connection to the display breaks, Xlib ends the program from inside the SDL
    // call that found it broken. Taking SDL down then would wait on the dead connection for
    // ever, spinning: the window goes with the connection anyway.
    if (display_calls_ == 0) {
      close_window();
      if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
  }

  // Model time is virtual, as in a headless run: the machine never asks the wall clock, so a
  // session in the window runs through the same model times as its headless replay, however
  // long the program or the host took in between. The host holds model time back to the wall
  // clock once a frame, at the retrace (keep_pace): within a frame nothing the program does can
  // be seen or take input, so it may run ahead freely. While a session is replayed nothing
  // holds it back, and it runs as fast as the program can.
  bool real_time() const override { return false; }

  void attach(Machine& machine) override {
    machine_ = &machine;
    if (replaying_) {
      feed_script(machine, 0);
      if (hand_over_ == 0) hand_over(machine, 0);
    } else {
      hand_over(machine, 0);
    }
  }

  void on_video_mode(Machine& machine, bool graphics) override {
    machine_ = &machine;
    if (graphics) {
      open_window(machine);
    } else {
      close_window();
    }
  }

  void on_retrace(Machine& machine, uint64_t frame) override {
    machine_ = &machine;
    if (replaying_) {
      feed_script(machine, frame);
      auto now = WallClock::now();
      if (now >= next_refresh_) {
        next_refresh_ = now + REPLAY_REFRESH;
        take_events();
        show_progress(frame);
      }
      return;
    }
    keep_pace(machine.frame_start());
    if (window_) take_events();
    update_title();
    if (input_.empty()) return;
    // Pointer positions become pixels of the picture as the adapter now sets it up.
    machine.vga().scan_out(scratch_);
    input_.hand_over(machine, frame, scratch_.width, scratch_.height, [this](const ScriptEvent& event) {
      if (recorder_) recorder_->event(event);
    });
  }

  void on_display(Machine& machine, uint64_t frame) override {
    if (replaying_) {
      if (const ScriptCheck* check = player_->check_at(frame)) {
        machine.vga().scan_out(displayed_);
        uint64_t digest = frame_digest(displayed_);
        if (digest != check->digest) {
          replaying_ = false;
          restore_stdout();
          host_message(program_.c_str(), player_->mismatch(*check, digest) + "; not resumed");
          end_program(EXIT_CHECK_FAILED);
        }
      }
      if (frame < hand_over_) return;
      hand_over(machine, frame);
    }
    // When one step of model time passes several frames, only the last is shown.
    bool superseded = machine.time_of_frame(frame + 1) <= machine.now() && !settle_input_;
    bool wanted = frames_.wants(frame);
    bool check = recorder_ && recorder_->check_due(frame);
    if (superseded && !wanted && !check) return;
    machine.vga().scan_out(displayed_);
    displayed_frame_ = frame;
    if (check) recorder_->check(frame, frame_digest(displayed_));
    if (wanted) frames_.write(frame, displayed_, program_.c_str());
    if (!window_ || superseded) return;
    if (redraw_ || !(displayed_ == shown_)) {
      // Faster than the wall clock, frames come quicker than a screen shows them: a new one is
      // presented at most once a screen refresh, the last one when the clock waits anyway.
      if (speed_ > 1 && !redraw_ && WallClock::now() - last_present_ < FASTEST_PRESENT) {
        present_owed_ = true;
      } else {
        shown_ = displayed_;
        present();
      }
    }
    if (settle_input_) settle_input();
  }

 private:
  // ---- Replay and hand-over ------------------------------------------------------------------

  void feed_script(Machine& machine, uint64_t frame) {
    bool scanned = false;
    while (const ScriptEvent* event = player_->next_due(frame)) {
      if (event->action == ScriptAction::Close) continue;  // the session goes on past it
      if (event->action == ScriptAction::Move && !scanned) {
        machine.vga().scan_out(scratch_);
        scanned = true;
      }
      input_.replay(machine, *event, scratch_.width, scratch_.height);
    }
  }

  // The person takes over once frame `frame` is shown: the script goes on being written from
  // here, and the clock keeps pace with the wall clock again.
  void hand_over(Machine& machine, uint64_t frame) {
    bool resumed = replaying_ || start_.resume;
    replaying_ = false;
    restore_stdout();
    if (start_.resume) {
      std::string error;
      recorder_ = SessionRecorder::resume(start_.resume->path, start_.resume->kept, error);
      if (recorder_) {
        recorder_->comment("taken over at frame " + std::to_string(frame));
        if (frame > 0 && !has_check(start_.resume->script, frame)) {
          machine.vga().scan_out(displayed_);
          displayed_frame_ = frame;
          recorder_->check(frame, frame_digest(displayed_));
        }
      } else {
        host_message(program_.c_str(), error + "; the session goes on without being kept");
      }
    }
    base_model_ = machine.frame_start();
    base_wall_ = WallClock::now();
    redraw_ = true;
    settle_input_ = resumed;
    update_title();
  }

  // Once the first frame after a replay is on the screen: the buttons the replay left held are
  // let go unless the person holds them, and the program's pointer goes where the person's is.
  void settle_input() {
    settle_input_ = false;
    DisplayCall call(display_calls_);
    SDL_ShowCursor(SDL_ENABLE);
    cursor_hidden_ = false;
    int x = 0, y = 0;
    uint32_t held = SDL_GetMouseState(&x, &y);
    if (SDL_GetMouseFocus() == window_) pointer_at(x, y);
    constexpr uint32_t SDL_BUTTONS[] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK};
    for (int button = 0; button < 3; ++button) {
      if ((input_.buttons() >> button & 1) && !(held & SDL_BUTTONS[button])) input_.button(button, false);
    }
  }

  // The picture shown last is checked as the session ends, unless input came after it.
  void final_check() {
    if (recorder_ && !replaying_ && displayed_frame_ && !recorder_->checked(*displayed_frame_) &&
        recorder_->last_frame() <= *displayed_frame_) {
      recorder_->check(*displayed_frame_, frame_digest(displayed_));
    }
  }

  static bool has_check(const Script& script, uint64_t frame) {
    return std::any_of(script.checks.begin(), script.checks.end(),
                       [frame](const ScriptCheck& c) { return c.frame == frame; });
  }

  void restore_stdout() {
    if (saved_stdout_ < 0) return;
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved_stdout_, STDOUT_FILENO);
    close(saved_stdout_);
    saved_stdout_ = -1;
  }

  // Goes back REWIND_SECONDS of play from `from`: the program starts again and replays the
  // session's script up to there, in a window at the same place.
  void rewind(uint64_t from) {
    if (!recorder_ && !start_.resume) {
      notify("no session script to go back in");
      return;
    }
    std::string path = recorder_ ? recorder_->path() : start_.resume->path;
    double hz = machine_ ? machine_->vga().timing().refresh_hz() : 60.0;
    uint64_t back = static_cast<uint64_t>(std::llround(REWIND_SECONDS * hz));
    Takeover takeover;
    takeover.until = from > back ? from - back : 0;
    takeover.speed = speed_;
    takeover.fullscreen = fullscreen_;
    if (window_ && fullscreen_) {
      // The place and size it goes back to from full screen.
      takeover.x = windowed_x_;
      takeover.y = windowed_y_;
      takeover.w = windowed_w_;
      takeover.h = windowed_h_;
    } else if (window_) {
      SDL_GetWindowPosition(window_, &takeover.x, &takeover.y);
      SDL_GetWindowSize(window_, &takeover.w, &takeover.h);
    }
    std::vector<std::string> args = takeover_command(start_.command_line, start_.options, path);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    setenv(TAKEOVER_VARIABLE, format_takeover(takeover).c_str(), 1);
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    execv("/proc/self/exe", argv.data());
    unsetenv(TAKEOVER_VARIABLE);
    notify("cannot start again to go back");
  }

  // ---- Clock ---------------------------------------------------------------------------------

  // The model time the wall clock allows: it runs `speed_` times as fast as the wall clock from
  // the moment it was last set.
  Nanos clock() const {
    auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(WallClock::now() - base_wall_).count();
    return base_model_ + static_cast<Nanos>(static_cast<double>(wall) * speed_);
  }

  void set_speed(double speed) {
    Nanos now = clock();
    base_wall_ = WallClock::now();
    base_model_ = now;
    speed_ = speed;
    update_title();
  }

  void step_speed(int direction) {
    double next = speed_;
    if (direction > 0) {
      for (double s : SPEED_STEPS) {
        if (s > speed_ + 1e-9) {
          next = s;
          break;
        }
      }
    } else {
      for (double s : SPEED_STEPS) {
        if (s < speed_ - 1e-9) next = s;
      }
    }
    set_speed(next);
  }

  // Sleeps until the clock reaches model time `when`, in the event queue so that the window is
  // redrawn, resized and closed meanwhile.
  void keep_pace(Nanos when) {
    if (when < clock() - MAX_BEHIND) {
      base_wall_ = WallClock::now();
      base_model_ = when;
    }
    for (;;) {
      Nanos remaining = when - clock();
      if (remaining <= 0) return;
      if (present_owed_ && window_) {
        shown_ = displayed_;
        present();
        continue;
      }
      auto wall = static_cast<Nanos>(static_cast<double>(remaining) / speed_);
      if (!window_ || wall < 1'000'000) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(wall));
        continue;
      }
      SDL_Event event;
      if (next_event(event, static_cast<int>(wall / 1'000'000))) handle(event);
    }
  }

  // ---- Window ------------------------------------------------------------------------------

  void open_window(Machine& machine) {
    if (window_) return;
    if (!video_ready_) {
      // Without a display SDL would fall back to an invisible offscreen window: only the
      // display systems the environment names will do (asking the others makes their client
      // libraries print complaints of their own).
      const char* x_display = std::getenv("DISPLAY");
      const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
      std::string drivers, displays;
      if (x_display) {
        drivers = "x11";
        displays = std::string("the X display '") + x_display + "' (DISPLAY)";
      }
      if (wayland_display) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
        displays += std::string(displays.empty() ? "" : " or ") + "the Wayland display '" + wayland_display +
                    "' (WAYLAND_DISPLAY)";
      }
      if (drivers.empty()) {
        host_message(program_.c_str(),
                     "cannot open a window (no display: DISPLAY and WAYLAND_DISPLAY are unset); "
                     "without a display, run with --headless");
        end_program(EXIT_NO_DISPLAY);
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
      // The software renderer drawing straight into the window is the cheapest way to put a
      // small picture on the screen, and the only one without a 3-D driver behind it.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        host_message(program_.c_str(), "cannot open a window on " + displays + ": " + SDL_GetError() +
                                           "; without a display, run with --headless");
        end_program(EXIT_NO_DISPLAY);
      }
      video_ready_ = true;
    }
    DisplayCall call(display_calls_);
    machine.vga().scan_out(scratch_);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    auto [w, h] = first_size(scratch_.width);
    bool full = false;
    if (start_.takeover && start_.takeover->w > 0 && start_.takeover->h > 0) {
      x = start_.takeover->x;
      y = start_.takeover->y;
      w = start_.takeover->w;
      h = start_.takeover->h;
      full = start_.takeover->fullscreen;
    }
    window_ = SDL_CreateWindow(title_.c_str(), x, y, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!window_ || !renderer_) {
      host_message(program_.c_str(), std::string("cannot open a window: ") + SDL_GetError());
      end_program(EXIT_NO_DISPLAY);
    }
    windowed_w_ = w;
    windowed_h_ = h;
    set_icon();
    SDL_StartTextInput();
    shown_ = IndexedFrame{};
    redraw_ = true;
    title_shown_.clear();
    update_title();
    if (full) toggle_fullscreen();
  }

  // The largest whole multiple of a 4:3 picture `width` pixels wide that fits comfortably on
  // the screen; the picture's own size on a small one.
  std::pair<int, int> first_size(int width) const {
    if (width <= 0) width = 320;
    int height = width * 3 / 4;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
      return {2 * width, 2 * height};
    }
    int scale = std::max(
        1, static_cast<int>(std::min(usable.w * COMFORTABLE_SHARE / width, usable.h * COMFORTABLE_SHARE / height)));
    return {scale * width, scale * height};
  }

  // The icon drawn for the program: in the build folder beside the program, or where an install
  // puts the desktop's icons, found from the program's folder.
  void set_icon() {
    std::string folder = program_folder();
    const std::string paths[] = {
        folder + "/icons/" + program_ + "-64.png",
        folder + "/../share/icons/hicolor/64x64/apps/" + program_ + ".png",
    };
    for (const std::string& path : paths) {
      if (SDL_Surface* icon = load_icon(path)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
        return;
      }
    }
  }

  void close_window() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    texture_width_ = texture_height_ = 0;
    fullscreen_ = false;
    cursor_hidden_ = false;
  }

  // The title: the program's name, the speed when it is not 1, and a notice for a moment.
  void update_title() {
    if (!window_) return;
    std::string title = title_;
    if (replaying_) {
      title += " - resuming " + std::to_string(std::max(0, progress_percent_)) + "%";
    } else {
      if (std::abs(speed_ - 1.0) > 1e-9) title += " - speed " + speed_text(speed_);
      if (!notice_.empty() && WallClock::now() < notice_until_) {
        title += " - " + notice_;
      } else {
        notice_.clear();
      }
    }
    if (title == title_shown_) return;
    title_shown_ = title;
    DisplayCall call(display_calls_);
    SDL_SetWindowTitle(window_, title.c_str());
  }

  void notify(const std::string& text) {
    notice_ = text;
    notice_until_ = WallClock::now() + NOTICE_TIME;
    update_title();
  }

  // Where the picture lies in the window's drawing area.
  PictureRect picture_area(int frame_width, int frame_height) const {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    return picture_rect(out_w, out_h, frame_width, frame_height);
  }

  void present() {
    DisplayCall call(display_calls_);
    redraw_ = false;
    present_owed_ = false;
    last_present_ = WallClock::now();
    if (!renderer_ || shown_.width <= 0 || shown_.height <= 0) return;
    if (!texture_ || texture_width_ != shown_.width || texture_height_ != shown_.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, shown_.width,
                                   shown_.height);
      texture_width_ = shown_.width;
      texture_height_ = shown_.height;
    }
    if (!texture_) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    to_pixels(shown_, PixelOrder::Argb, pixels, size_t(pitch));
    SDL_UnlockTexture(texture_);
    PictureRect area = picture_area(shown_.width, shown_.height);
    SDL_Rect target{area.x, area.y, area.width, area.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

  // While a session is replayed the window shows how far it has come: a bar across the
  // middle, and the share in the title.
  void show_progress(uint64_t frame) {
    if (!window_ || !renderer_) return;
    int percent = hand_over_ > 0 ? static_cast<int>(std::min<uint64_t>(100, frame * 100 / hand_over_)) : 100;
    if (percent == progress_percent_ && !progress_redraw_) return;
    progress_percent_ = percent;
    progress_redraw_ = false;
    update_title();
    DisplayCall call(display_calls_);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    SDL_Rect frame_box{out_w / 8, out_h / 2 - out_h / 24, out_w * 3 / 4, std::max(4, out_h / 12)};
    double fraction = hand_over_ > 0 ? std::min(1.0, double(frame) / double(hand_over_)) : 1.0;
    SDL_Rect bar{frame_box.x + 2, frame_box.y + 2, static_cast<int>((frame_box.w - 4) * fraction), frame_box.h - 4};
    SDL_SetRenderDrawColor(renderer_, 16, 16, 24, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawColor(renderer_, 160, 160, 176, 255);
    SDL_RenderDrawRect(renderer_, &frame_box);
    SDL_SetRenderDrawColor(renderer_, 200, 168, 64, 255);
    SDL_RenderFillRect(renderer_, &bar);
    SDL_RenderPresent(renderer_);
  }

  // Whether a window manager looks after the window. A Wayland compositor always does.
  bool window_manager_present() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    return x11_window_manager_present(info.info.x11.display);
  }

  // Full screen and back. A window manager is asked for it; without one, nobody would give the
  // window the screen's size (SDL would draw for a screen the window does not cover), so the
  // window itself moves to the screen's corner and takes its size, and goes back afterwards.
  void toggle_fullscreen() {
    DisplayCall call(display_calls_);
    if (!fullscreen_) {
      SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
      SDL_GetWindowPosition(window_, &windowed_x_, &windowed_y_);
    }
    fullscreen_ = !fullscreen_;
    if (fullscreen_) self_fullscreen_ = !window_manager_present();
    if (!self_fullscreen_) {
      SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      if (!fullscreen_) SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
    } else if (fullscreen_) {
      SDL_Rect screen{0, 0, 0, 0};
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen);
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, screen.x, screen.y);
      SDL_SetWindowSize(window_, screen.w, screen.h);
    } else {
      SDL_SetWindowBordered(window_, SDL_TRUE);
      SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
      SDL_SetWindowPosition(window_, windowed_x_, windowed_y_);
    }
    redraw_ = true;
    if (!replaying_) present();
  }

  // F12: the frame on the screen, at the picture's own size, into the pictures folder.
  void screenshot() {
    if (shown_.width <= 0) return notify("no picture to save yet");
    auto folder = xdg_pictures_dir();
    if (!folder) return notify("no pictures folder (HOME is not set)");
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    std::string stamp = local_time_stamp();
    for (int n = 1; n < 100; ++n) {
      std::string path = *folder + "/" + program_ + "-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
      if (std::filesystem::exists(path, ec)) continue;
      std::string error;
      if (!write_png(path, shown_, error)) return notify("screenshot not saved: " + error);
      return notify("screenshot " + path);
    }
    notify("screenshot not saved: too many in one second");
  }

  // ---- Input -------------------------------------------------------------------------------

  void take_events() {
    SDL_Event event;
    while (window_ && next_event(event, 0)) handle(event);
  }

  // The next event, waiting up to `timeout_ms` for it.
  bool next_event(SDL_Event& event, int timeout_ms) {
    DisplayCall call(display_calls_);
    return timeout_ms > 0 ? SDL_WaitEventTimeout(&event, timeout_ms) : SDL_PollEvent(&event);
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: close_requested(); break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          if (replaying_) {
            next_refresh_ = WallClock::now();
            progress_redraw_ = true;
          } else {
            present();
          }
        }
        break;
      case SDL_MOUSEMOTION:
        if (!replaying_) pointer_at(event.motion.x, event.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int button = event.button.button == SDL_BUTTON_LEFT     ? 0
                     : event.button.button == SDL_BUTTON_RIGHT  ? 1
                     : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
        if (button < 0 || replaying_) break;
        pointer_at(event.button.x, event.button.y);
        input_.button(button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_KEYDOWN: key_down(event.key.keysym); break;
      case SDL_TEXTINPUT:
        if (replaying_) break;
        for (const char* c = event.text.text; *c; ++c) {
          if (auto k = live_key(std::string_view(c, 1))) input_.key(*k);
        }
        break;
      default: break;
    }
  }

  // The window's own keys first: they never reach the program.
  void key_down(const SDL_Keysym& keysym) {
    bool alt = keysym.mod & KMOD_ALT;
    if ((alt && (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER)) || keysym.sym == SDLK_F11) {
      if (window_) toggle_fullscreen();
      return;
    }
    switch (keysym.sym) {
      case SDLK_F7:
        if (!replaying_) step_speed(-1);
        return;
      case SDLK_F8:
        if (!replaying_) step_speed(+1);
        return;
      case SDLK_F9:
        if (keysym.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_GUI)) return;
        return rewind(replaying_ ? hand_over_ : (machine_ ? machine_->frame() : 0));
      case SDLK_F12:
        if (!replaying_) screenshot();
        return;
      default: break;
    }
    if (replaying_) return;
    for (const KeyMapping& m : KEY_MAPPINGS) {
      if (m.sdl == keysym.sym) {
        input_.key(*live_key(m.name));
        return;
      }
    }
  }

  // The pointer at window point (x, y), which the input takes as a point of the drawing area.
  // Over the picture the system's pointer is hidden (the program draws its own); over the
  // letterbox it shows.
  void pointer_at(int x, int y) {
    if (!renderer_ || shown_.width <= 0) return;
    int window_w = 1, window_h = 1, out_w = 1, out_h = 1;
    SDL_GetWindowSize(window_, &window_w, &window_h);
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    double px = (x + 0.5) * out_w / std::max(window_w, 1);
    double py = (y + 0.5) * out_h / std::max(window_h, 1);
    PictureRect picture = picture_area(shown_.width, shown_.height);
    bool over = px >= picture.x && px < picture.x + picture.width && py >= picture.y && py < picture.y + picture.height;
    show_system_pointer(!over || start_.options.system_pointer);
    input_.pointer_at(px, py, picture);
  }

  void show_system_pointer(bool shown) {
    if (cursor_hidden_ == !shown) return;
    cursor_hidden_ = !shown;
    DisplayCall call(display_calls_);
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  }

  void close_requested() {
    // Closed while a session is replayed: its script stays as it was, to be taken over later.
    replaying_ = false;
    if (machine_ && recorder_) {  // while a session is replayed, nothing records yet
      final_check();
      ScriptEvent event;
      event.frame = std::max(machine_->frame(), recorder_->last_frame());
      event.action = ScriptAction::Close;
      recorder_->event(event);
    }
    end_program(0);
  }

  // Counts the SDL calls under way that talk to the display; the program never comes back from
  // one that ends it.
  struct DisplayCall {
    explicit DisplayCall(int& calls) : calls_(calls) { ++calls_; }
    ~DisplayCall() { --calls_; }
    DisplayCall(const DisplayCall&) = delete;
    DisplayCall& operator=(const DisplayCall&) = delete;
    int& calls_;
  };
  int display_calls_ = 0;

  const HostStart& start_;
  std::string program_;
  std::string title_;
  std::unique_ptr<SessionRecorder> recorder_;
  FrameWriter frames_;
  Machine* machine_ = nullptr;

  // Replay of a session taken over: until frame hand_over_ is shown, input comes from its script.
  std::optional<ScriptPlayer> player_;
  uint64_t hand_over_ = 0;
  bool replaying_ = false;
  int progress_percent_ = -1;
  bool progress_redraw_ = true;
  WallClock::time_point next_refresh_{};
  int saved_stdout_ = -1;

  double speed_;
  WallClock::time_point base_wall_;
  Nanos base_model_ = 0;

  bool video_ready_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  bool fullscreen_ = false;
  int windowed_x_ = 0, windowed_y_ = 0, windowed_w_ = 0, windowed_h_ = 0;
  bool self_fullscreen_ = false;  // full screen without a window manager, done by the window
  bool redraw_ = false;
  bool cursor_hidden_ = false;
  std::string title_shown_;
  std::string notice_;
  WallClock::time_point notice_until_{};

  IndexedFrame scratch_;    // scanned when input needs the mode's size
  IndexedFrame displayed_;  // scanned as the beam began the last frame that needed it
  std::optional<uint64_t> displayed_frame_;
  bool settle_input_ = false;
  bool present_owed_ = false;  // a newer frame than the one presented waits
  WallClock::time_point last_present_{};
  IndexedFrame shown_;  // presented last
  LiveInput input_;
};

// Where the session's script goes: --record=FILE, or a new file in the state folder. A
// session that cannot be kept there is played all the same.
std::unique_ptr<SessionRecorder> session_recorder(const HostStart& start, std::string& error, bool& fatal) {
  std::string heading = "session of " + start.program +
                        " in a window; replay it with --headless --script=FILE, take it over with --resume=FILE";
  fatal = false;
  if (!start.options.record.empty()) {
    fatal = true;
    return SessionRecorder::create(start.options.record, heading, start.program_args, start.calendar, error);
  }
  auto folder = sessions_folder(start.program);
  if (!folder) {
    error = "no state folder (HOME is not set)";
    return nullptr;
  }
  auto path = new_session_file(*folder, error);
  if (!path) return nullptr;
  prune_session_files(*folder, SESSIONS_KEPT);
  return SessionRecorder::create(*path, heading, start.program_args, start.calendar, error);
}

}  // namespace

std::unique_ptr<Host> make_window_host(const HostStart& start, std::string& error) {
  // The frames folder is ready: run_dos_program prepares it for every host.
  std::unique_ptr<SessionRecorder> recorder;
  if (!start.resume) {
    bool fatal = false;
    recorder = session_recorder(start, error, fatal);
    if (!recorder && fatal) return nullptr;
    if (!recorder) host_message(start.program.c_str(), "the session is not kept: " + error);
  }
  return std::make_unique<WindowHost>(start, std::move(recorder));
}

}  // namespace pc
