// The window's screen (SDL2): the window itself, opened at a comfortable size or at a place it
// had, with the program's icon and title; each new picture presented nearest-neighbour, 4:3, at
// a whole multiple where one fits; full screen and back, with a window manager or without one;
// the progress of a replay; and the mapping of window points to the picture.
#pragma once

#include <chrono>
#include <string>

#include "platform/host/live_input.h"
#include "platform/pc/picture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace pc {

class Screen {
 public:
  Screen(std::string program, bool system_pointer);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Opens the window for a picture `width` pixels wide. False, with `error` set, when there is
  // no display to open it on.
  bool open(int width, std::string& error);
  void close();
  bool is_open() const { return window_ != nullptr; }
  SDL_Window* window() const { return window_; }

  // Presents `picture` when it differs from the one shown last (or the window needs drawing).
  void show(const IndexedFrame& picture);
  // Draws the picture shown last again (the window was uncovered or resized).
  void redraw();
  const IndexedFrame& shown() const { return shown_; }
  // While a session is replayed: a bar across the middle, and the share done in the title.
  void show_progress(int percent);

  // The title: the program's name, the speed when it is not 1, a notice for a few seconds.
  void set_speed(double speed);
  void notify(const std::string& text);
  void update_title();

  void toggle_fullscreen();

  // Where window point (x, y) falls in the picture shown, as the live input takes it; whether it
  // is over the picture (the system's pointer is hidden there, unless kept).
  bool point(int x, int y, double& area_x, double& area_y, PictureRect& picture);
  void show_system_pointer(bool shown);

  // Counts the SDL calls under way that talk to the display; the program never comes back from
  // one that ends it (Xlib ends the process when the connection breaks).
  struct DisplayCall {
    DisplayCall();
    ~DisplayCall();
    DisplayCall(const DisplayCall&) = delete;
    DisplayCall& operator=(const DisplayCall&) = delete;
  };
  static bool in_display_call();

 private:
  bool start_video(std::string& error);
  void present();
  PictureRect picture_area(int frame_width, int frame_height) const;
  std::pair<int, int> first_size(int width) const;
  void set_icon();
  bool window_manager_present();

  std::string program_;
  std::string title_;
  bool system_pointer_;
  bool video_ready_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  bool fullscreen_ = false;
  bool self_fullscreen_ = false;  // full screen without a window manager, done by the window
  int windowed_x_ = 0, windowed_y_ = 0, windowed_w_ = 0, windowed_h_ = 0;
  bool cursor_hidden_ = false;
  bool redraw_ = false;
  IndexedFrame shown_;

  double speed_ = 1.0;
  int progress_percent_ = -1;  // while a replay goes on
  std::string notice_;
  std::chrono::steady_clock::time_point notice_until_{};
  std::string title_shown_;
};

}  // namespace pc
