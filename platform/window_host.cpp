#include "platform/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/host_support.h"
#include "platform/live_input.h"
#include "platform/machine.h"
#include "platform/script.h"

namespace pc {

namespace {

// When the program has kept the CPU this much longer than model time allowed, the clock is set
// back to model time instead of letting the program race until it has caught up.
constexpr Nanos MAX_BEHIND = 50'000'000;

// The window's first size: the game's 320 x 240 at twice its size.
constexpr int INITIAL_WIDTH = 640;
constexpr int INITIAL_HEIGHT = 480;

// SDL key codes of the keys that reach the program as named keys (printable characters come
// as text input instead).
struct KeyMapping {
  SDL_Keycode sdl;
  const char* name;
};
constexpr KeyMapping KEY_MAPPINGS[] = {
    {SDLK_ESCAPE, "Escape"}, {SDLK_RETURN, "Enter"},  {SDLK_KP_ENTER, "Enter"}, {SDLK_BACKSPACE, "Backspace"},
    {SDLK_TAB, "Tab"},       {SDLK_F1, "F1"},         {SDLK_F2, "F2"},          {SDLK_F3, "F3"},
    {SDLK_F4, "F4"},         {SDLK_F5, "F5"},         {SDLK_F6, "F6"},          {SDLK_F7, "F7"},
    {SDLK_F8, "F8"},         {SDLK_F9, "F9"},         {SDLK_F10, "F10"},        {SDLK_F12, "F12"},
    {SDLK_HOME, "Home"},     {SDLK_UP, "Up"},         {SDLK_PAGEUP, "PageUp"},  {SDLK_LEFT, "Left"},
    {SDLK_RIGHT, "Right"},   {SDLK_END, "End"},       {SDLK_DOWN, "Down"},      {SDLK_PAGEDOWN, "PageDown"},
    {SDLK_INSERT, "Insert"}, {SDLK_DELETE, "Delete"},
};

class WindowHost : public Host {
 public:
  WindowHost(const HostOptions& options, std::string program, FILE* record)
      : program_(std::move(program)), record_(record), frames_(options), start_(std::chrono::steady_clock::now()) {
    if (record_) {
      std::fprintf(record_, "# input recorded by %s; replay with --headless --script=FILE\n", program_.c_str());
      if (auto seed = fixed_calendar_start()) std::fprintf(record_, "%s\n", format_seed(*seed).c_str());
      std::fflush(record_);
    }
  }

  ~WindowHost() override {
    // When the connection to the display breaks, Xlib ends the program from inside the SDL
    // call that found it broken. Taking SDL down then would wait on the dead connection for
    // ever, spinning: the window goes with the connection anyway.
    if (display_calls_ == 0) {
      close_window();
      if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (record_) std::fclose(record_);
  }

  bool real_time() const override { return true; }

  // The host's clock is the model time it has let pass: it moves only where the program waits,
  // never between two I/O operations, so a session in the window runs through the same model
  // times as its headless replay, however long the program or the host took in between. The
  // wall clock holds it back once a frame, at the retrace (keep_pace): within a frame nothing
  // the program does can be seen or take input, so it may run ahead freely.
  Nanos elapsed() override { return allowed_; }
  void wait(Nanos until) override { allowed_ = std::max(allowed_, until); }

  void on_video_mode(Machine& machine, bool graphics) override {
    machine_ = &machine;
    if (graphics) {
      open_window();
    } else {
      close_window();
    }
  }

  void on_retrace(Machine& machine, uint64_t frame) override {
    machine_ = &machine;
    keep_pace(machine.frame_start());
    if (window_) take_events();
    if (input_.empty()) return;
    // Pointer positions become pixels of the picture as the adapter now sets it up.
    machine.vga().scan_out(frame_);
    input_.hand_over(machine, frame, frame_.width, frame_.height, [this](const ScriptEvent& event) { record(event); });
  }

  void on_display(Machine& machine, uint64_t frame) override {
    if (!window_) return;
    // When one step of model time passes several frames, only the last is shown.
    bool superseded = machine.time_of_frame(frame + 1) <= machine.now();
    bool wanted = frames_.wants(frame);
    if (superseded && !wanted) return;
    machine.vga().scan_out(frame_);
    if (wanted) frames_.write(frame, frame_, program_.c_str());
    if (!superseded && (redraw_ || !(frame_ == shown_))) {
      shown_ = frame_;
      present();
    }
  }

 private:
  // Sleeps until the clock reaches model time `when`, in the event queue so that the window is
  // redrawn, resized and closed meanwhile.
  void keep_pace(Nanos when) {
    Nanos now = clock();
    if (when < now - MAX_BEHIND) behind_ += now - when;
    for (;;) {
      Nanos remaining = when - clock();
      if (remaining <= 0) return;
      if (!window_ || remaining < 1'000'000) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(remaining));
        continue;
      }
      SDL_Event event;
      if (next_event(event, static_cast<int>(remaining / 1'000'000))) handle(event);
    }
  }

  // Wall-clock time since the start, less the time model time has been set back by.
  Nanos clock() const {
    auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
    return wall.count() - behind_;
  }

  // ---- Window ------------------------------------------------------------------------------

  void open_window() {
    if (window_) return;
    if (!video_ready_) {
      // Without a display SDL would fall back to an invisible offscreen window: only the
      // display systems the environment names will do (asking the others makes their client
      // libraries print complaints of their own).
      std::string drivers;
      if (std::getenv("DISPLAY")) drivers = "x11";
      if (std::getenv("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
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
        host_message(program_.c_str(), std::string("cannot open a window (") + SDL_GetError() +
                                           "); without a display, run with --headless");
        end_program(EXIT_NO_DISPLAY);
      }
      video_ready_ = true;
    }
    DisplayCall call(display_calls_);
    window_ = SDL_CreateWindow(program_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, INITIAL_WIDTH,
                               INITIAL_HEIGHT, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!window_ || !renderer_) {
      host_message(program_.c_str(), std::string("cannot open a window: ") + SDL_GetError());
      end_program(EXIT_NO_DISPLAY);
    }
    SDL_StartTextInput();
    shown_ = IndexedFrame{};
    redraw_ = true;
  }

  void close_window() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    texture_width_ = texture_height_ = 0;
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
    if (!renderer_ || shown_.width <= 0 || shown_.height <= 0) return;
    if (!texture_ || texture_width_ != shown_.width || texture_height_ != shown_.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, shown_.width,
                                   shown_.height);
      texture_width_ = shown_.width;
      texture_height_ = shown_.height;
    }
    if (!texture_) return;
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
      const Rgb6& c = shown_.palette[i];
      colours[i] = 0xFF000000u | uint32_t(expand_dac_component(c.r)) << 16 | uint32_t(expand_dac_component(c.g)) << 8 |
                   expand_dac_component(c.b);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < shown_.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch));
      const uint8_t* source = shown_.pixels.data() + size_t(y) * size_t(shown_.width);
      for (int x = 0; x < shown_.width; ++x) row[x] = colours[source[x]];
    }
    SDL_UnlockTexture(texture_);
    PictureRect area = picture_area(shown_.width, shown_.height);
    SDL_Rect target{area.x, area.y, area.width, area.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

  void toggle_fullscreen() {
    DisplayCall call(display_calls_);
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    redraw_ = true;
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
          present();
        }
        break;
      case SDL_MOUSEMOTION: pointer_at(event.motion.x, event.motion.y); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int button = event.button.button == SDL_BUTTON_LEFT     ? 0
                     : event.button.button == SDL_BUTTON_RIGHT  ? 1
                     : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
        if (button < 0) break;
        pointer_at(event.button.x, event.button.y);
        input_.button(button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_KEYDOWN: key_down(event.key.keysym); break;
      case SDL_TEXTINPUT:
        for (const char* c = event.text.text; *c; ++c) {
          if (auto k = live_key(std::string_view(c, 1))) input_.key(*k);
        }
        break;
      default: break;
    }
  }

  void key_down(const SDL_Keysym& keysym) {
    bool alt = keysym.mod & KMOD_ALT;
    if ((alt && (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER)) || keysym.sym == SDLK_F11) {
      if (window_) toggle_fullscreen();
      return;  // the window's key, not the program's
    }
    for (const KeyMapping& m : KEY_MAPPINGS) {
      if (m.sdl == keysym.sym) {
        input_.key(*live_key(m.name));
        return;
      }
    }
  }

  // The pointer at window point (x, y), which the input takes as a point of the drawing area.
  void pointer_at(int x, int y) {
    if (!renderer_ || shown_.width <= 0) return;
    int window_w = 1, window_h = 1, out_w = 1, out_h = 1;
    SDL_GetWindowSize(window_, &window_w, &window_h);
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    double px = (x + 0.5) * out_w / std::max(window_w, 1);
    double py = (y + 0.5) * out_h / std::max(window_h, 1);
    input_.pointer_at(px, py, picture_area(shown_.width, shown_.height));
  }

  void close_requested() {
    if (machine_) {
      ScriptEvent event;
      event.frame = machine_->frame();
      event.action = ScriptAction::Close;
      record(event);
    }
    end_program(0);
  }

  void record(const ScriptEvent& event) {
    if (!record_) return;
    std::fprintf(record_, "%s\n", format_event(event).c_str());
    std::fflush(record_);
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

  std::string program_;
  FILE* record_;
  FrameWriter frames_;
  std::chrono::steady_clock::time_point start_;
  Nanos behind_ = 0;
  Nanos allowed_ = 0;
  Machine* machine_ = nullptr;

  bool video_ready_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  bool fullscreen_ = false;
  bool redraw_ = false;

  IndexedFrame frame_;  // scanned at the last retrace
  IndexedFrame shown_;  // presented last
  LiveInput input_;
};

}  // namespace

std::unique_ptr<Host> make_window_host(const HostOptions& options, const std::string& program, std::string& error) {
  FILE* record = nullptr;
  if (!options.record.empty()) {
    record = std::fopen(options.record.c_str(), "w");
    if (!record) {
      error = "cannot write the record file " + options.record;
      return nullptr;
    }
  }
  FrameWriter frames(options);
  if (!frames.prepare(error)) {
    if (record) std::fclose(record);
    return nullptr;
  }
  return std::make_unique<WindowHost>(options, program, record);
}

}  // namespace pc
