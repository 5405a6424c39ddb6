#include "platform/window/screen.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/window/window_manager.h"

// Last: it brings the X headers, whose macros (None, Bool, Status, ...) would clash with names
// of the headers above.
#include <SDL_syswm.h>

namespace pc {

namespace {

// The first window is the largest whole multiple of the picture that takes at most this share
// of the screen's usable width and height.
constexpr double COMFORTABLE_SHARE = 0.85;
// How long the title bar shows a notice.
constexpr auto NOTICE_TIME = std::chrono::seconds(4);

int display_calls = 0;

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

}  // namespace

Screen::DisplayCall::DisplayCall() { ++display_calls; }
Screen::DisplayCall::~DisplayCall() { --display_calls; }
bool Screen::in_display_call() { return display_calls > 0; }

Screen::Screen(std::string program, bool system_pointer)
    : program_(std::move(program)), title_(title_of(program_)), system_pointer_(system_pointer) {}

Screen::~Screen() {
  // When the connection to the display breaks, Xlib ends the process from inside the SDL call
  // that found it broken. Taking SDL down then would wait on the dead connection for ever: the
  // window goes with the connection anyway.
  if (in_display_call()) return;
  close();
  if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Screen::start_video(std::string& error) {
  if (video_ready_) return true;
  // Without a display SDL would fall back to an invisible offscreen window: only the display
  // systems the environment names will do (asking the others makes their client libraries print
  // complaints of their own).
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  std::string drivers, displays;
  if (x_display) {
    drivers = "x11";
    displays = std::string("the X display '") + x_display + "' (DISPLAY)";
  }
  if (wayland_display) {
    drivers += drivers.empty() ? "wayland" : ",wayland";
    displays +=
        std::string(displays.empty() ? "" : " or ") + "the Wayland display '" + wayland_display + "' (WAYLAND_DISPLAY)";
  }
  if (drivers.empty()) {
    error =
        "cannot open a window (no display: DISPLAY and WAYLAND_DISPLAY are unset); without a display, run with "
        "--headless";
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  // The software renderer drawing straight into the window is the cheapest way to put a small
  // picture on the screen, and the only one without a 3-D driver behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = "cannot open a window on " + displays + ": " + SDL_GetError() + "; without a display, run with --headless";
    return false;
  }
  video_ready_ = true;
  return true;
}

bool Screen::open(int width, std::string& error) {
  if (window_) return true;
  if (!start_video(error)) return false;
  DisplayCall call;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  auto [w, h] = first_size(width);
  window_ = SDL_CreateWindow(title_.c_str(), x, y, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!window_ || !renderer_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  windowed_w_ = w;
  windowed_h_ = h;
  set_icon();
  SDL_StartTextInput();
  shown_ = IndexedFrame{};
  redraw_ = true;
  title_shown_.clear();
  update_title();
  return true;
}

// The largest whole multiple of a 4:3 picture `width` pixels wide that fits comfortably on the
// screen; the picture's own size on a small one.
std::pair<int, int> Screen::first_size(int width) const {
  if (width <= 0) width = 320;
  int height = width * 3 / 4;
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return {2 * width, 2 * height};
  int scale = std::max(
      1, static_cast<int>(std::min(usable.w * COMFORTABLE_SHARE / width, usable.h * COMFORTABLE_SHARE / height)));
  return {scale * width, scale * height};
}

// The icon drawn for the program: in the build folder beside the program, or where an install
// puts the desktop's icons, found from the program's folder.
void Screen::set_icon() {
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

void Screen::close() {
  DisplayCall call;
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

void Screen::set_speed(double speed) {
  speed_ = speed;
  update_title();
}

void Screen::notify(const std::string& text) {
  notice_ = text;
  notice_until_ = std::chrono::steady_clock::now() + NOTICE_TIME;
  update_title();
}

void Screen::update_title() {
  if (!window_) return;
  std::string title = title_;
  if (progress_percent_ >= 0) {
    title += " - resuming " + std::to_string(progress_percent_) + "%";
  } else {
    if (std::abs(speed_ - 1.0) > 1e-9) title += " - speed " + speed_text(speed_);
    if (!notice_.empty() && std::chrono::steady_clock::now() < notice_until_) {
      title += " - " + notice_;
    } else {
      notice_.clear();
    }
  }
  if (title == title_shown_) return;
  title_shown_ = title;
  DisplayCall call;
  SDL_SetWindowTitle(window_, title.c_str());
}

PictureRect Screen::picture_area(int frame_width, int frame_height) const {
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  return picture_rect(out_w, out_h, frame_width, frame_height);
}

void Screen::show(const IndexedFrame& picture) {
  if (progress_percent_ >= 0) {
    progress_percent_ = -1;
    redraw_ = true;
    update_title();
  }
  if (!redraw_ && picture == shown_) return;
  shown_ = picture;
  present();
}

void Screen::redraw() {
  redraw_ = true;
  if (progress_percent_ >= 0) {
    int percent = progress_percent_;
    progress_percent_ = -2;  // drawn again whatever the share
    show_progress(percent);
    return;
  }
  present();
}

void Screen::present() {
  DisplayCall call;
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

void Screen::show_progress(int percent) {
  if (!window_ || !renderer_) return;
  percent = std::clamp(percent, 0, 100);
  if (percent == progress_percent_) return;
  progress_percent_ = percent;
  update_title();
  DisplayCall call;
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  SDL_Rect box{out_w / 8, out_h / 2 - out_h / 24, out_w * 3 / 4, std::max(4, out_h / 12)};
  SDL_Rect bar{box.x + 2, box.y + 2, (box.w - 4) * percent / 100, box.h - 4};
  SDL_SetRenderDrawColor(renderer_, 16, 16, 24, 255);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawColor(renderer_, 160, 160, 176, 255);
  SDL_RenderDrawRect(renderer_, &box);
  SDL_SetRenderDrawColor(renderer_, 200, 168, 64, 255);
  SDL_RenderFillRect(renderer_, &bar);
  SDL_RenderPresent(renderer_);
}

// Whether a window manager looks after the window. A Wayland compositor always does.
bool Screen::window_manager_present() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  return x11_window_manager_present(info.info.x11.display);
}

// A window manager is asked for full screen; without one, nobody would give the window the
// screen's size (SDL would draw for a screen the window does not cover), so the window itself
// moves to the screen's corner and takes its size, and goes back afterwards.
void Screen::toggle_fullscreen() {
  if (!window_) return;
  DisplayCall call;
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
  redraw();
}

bool Screen::point(int x, int y, double& area_x, double& area_y, PictureRect& picture) {
  if (!renderer_ || shown_.width <= 0) return false;
  int window_w = 1, window_h = 1, out_w = 1, out_h = 1;
  SDL_GetWindowSize(window_, &window_w, &window_h);
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  area_x = (x + 0.5) * out_w / std::max(window_w, 1);
  area_y = (y + 0.5) * out_h / std::max(window_h, 1);
  picture = picture_area(shown_.width, shown_.height);
  bool over = area_x >= picture.x && area_x < picture.x + picture.width && area_y >= picture.y &&
              area_y < picture.y + picture.height;
  show_system_pointer(!over || system_pointer_);
  return true;
}

void Screen::show_system_pointer(bool shown) {
  if (cursor_hidden_ == !shown) return;
  cursor_hidden_ = !shown;
  DisplayCall call;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace pc
