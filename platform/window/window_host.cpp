#include "platform/window/window_host.h"

#include <SDL.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>
#include <utility>

#include "platform/host/host_support.h"
#include "platform/host/linked_host.h"
#include "platform/host/live_input.h"
#include "platform/host/pacer.h"
#include "platform/host/png_file.h"
#include "platform/host/program_link.h"
#include "platform/host/script.h"
#include "platform/host/session.h"
#include "platform/host/snapshots.h"
#include "platform/host/xdg_paths.h"
#include "platform/window/screen.h"

namespace pc {

namespace {

using WallClock = std::chrono::steady_clock;

// The shortest wall time between two pictures presented when model time runs faster than the
// wall clock: about a screen refresh.
constexpr auto FASTEST_PRESENT = std::chrono::milliseconds(14);
// How far each press of F9 goes back in a session: seconds of play (model time).
constexpr double REWIND_SECONDS = 5.0;
// While the program runs between two retraces, how often the window takes its events.
constexpr int EVENT_INTERVAL_MS = 20;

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

// A snapshot of the program as this host keeps it: a parked copy of the program's process. Let
// go of, the copy ends.
class ParkedCopy {
 public:
  explicit ParkedCopy(pid_t pid) : pid_(pid) {}
  ParkedCopy(ParkedCopy&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  ParkedCopy& operator=(ParkedCopy&& other) noexcept {
    std::swap(pid_, other.pid_);
    return *this;
  }
  ~ParkedCopy() {
    if (pid_ > 0) kill(pid_, SIGKILL);
  }
  // The copy's process, which the caller now looks after.
  pid_t release() { return std::exchange(pid_, -1); }

 private:
  pid_t pid_;
};

int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 255;
}

class WindowProcess {
 public:
  WindowProcess(const HostStart& start, std::unique_ptr<SessionRecorder> session, LinkEnd link, LinkEnd handoff,
                SharedPicture& picture, pid_t program)
      : start_(start),
        program_name_(start.program),
        screen_(start.program, start.options.system_pointer),
        pacer_(steady_wall_clock, start.options.speed),
        session_(std::move(session)),
        frames_(start.options),
        link_(std::move(link)),
        handoff_(std::move(handoff)),
        picture_(picture),
        program_(program) {
    screen_.set_speed(pacer_.speed());
    if (start.resume) {
      replaying_ = true;
      hand_over_ = start.resume->hand_over;
    }
  }

  [[noreturn]] void run() {
    for (;;) {
      bool gone = false;
      std::optional<LinkMessage> message = link_.receive(EVENT_INTERVAL_MS, gone);
      if (gone) finish();
      if (!message) {
        // The program is busy between two retraces (or replaying): the window stays alive.
        take_events();
        if (close_requested_ && replaying_) finish_closed();
        if (take_backs_ > 0 && !replaying_) take_back(live_frame_);
        reap();
        continue;
      }
      handle(*message);
    }
  }

 private:
  void handle(LinkMessage& message) {
    const LinkHeader& h = message.header;
    switch (h.kind) {
      case LinkKind::VideoMode: return video_mode(h.value != 0, h.width);
      case LinkKind::Retrace: refresh_hz_ = h.value / 1000.0; return retrace(h.frame, h.time, h.width, h.height);
      case LinkKind::Display: return display(h.frame, h.value != 0);
      case LinkKind::Snapshot:
        shelf_.add(h.frame, ParkedCopy(h.value));
        reap();  // the copies the shelf lets go of, once they have ended
        return;
      case LinkKind::Progress:
        if (screen_.is_open()) screen_.show_progress(progress(h.frame));
        take_events();
        if (close_requested_) finish_closed();
        return;
      case LinkKind::HandedOver: return handed_over(h.frame, h.time);
      default: return;  // not a message for this end
    }
  }

  // ---- The program's side of things ----------------------------------------------------------

  // How far a replay from frame replay_from_ to hand_over_ has come at frame `frame`, in percent.
  int progress(uint64_t frame) const {
    if (hand_over_ <= replay_from_ || frame >= hand_over_) return 100;
    return static_cast<int>((std::max(frame, replay_from_) - replay_from_) * 100 / (hand_over_ - replay_from_));
  }

  void video_mode(bool graphics, int width) {
    LinkHeader reply;
    reply.kind = LinkKind::Go;
    if (graphics) {
      std::string error;
      if (!screen_.open(width, error)) {
        host_message(program_name_.c_str(), error);
        reply.kind = LinkKind::End;
        reply.value = EXIT_NO_DISPLAY;
      } else if (replaying_) {
        screen_.show_progress(0);
      }
    } else {
      screen_.close();
    }
    link_.send(reply);
  }

  void retrace(uint64_t frame, Nanos time, int width, int height) {
    live_frame_ = frame;
    keep_pace(time);
    screen_.update_title();
    if (take_backs_ > 0) return take_back(frame);  // the program waits for an answer no more
    if (close_requested_) return finish_closed();
    std::vector<ScriptEvent> events = input_.take(frame, width, height);
    if (session_) {
      for (const ScriptEvent& event : events) session_->event(event);
    }
    if (!link_.send_input(events)) finish();
  }

  void display(uint64_t frame, bool superseded) {
    bool wanted = frames_.wants(frame);
    bool check = session_ && session_->check_due(frame);
    if (superseded && !wanted && !check) return;
    picture_.load(displayed_);
    displayed_frame_ = frame;
    if (check) session_->check(frame, frame_digest(displayed_));
    if (wanted) frames_.write(frame, displayed_, program_name_.c_str());
    if (!screen_.is_open() || superseded) return;
    if (!(displayed_ == screen_.shown())) {
      // Faster than the wall clock, frames come quicker than a screen shows them: a new one is
      // presented at most once a screen refresh, the last one when the clock waits anyway.
      if (pacer_.speed() > 1 && WallClock::now() - last_present_ < FASTEST_PRESENT) {
        present_owed_ = true;
      } else {
        present();
      }
    }
  }

  void present() {
    present_owed_ = false;
    last_present_ = WallClock::now();
    screen_.show(displayed_);
  }

  // The person takes over once frame `frame` is shown: from a session resumed at start, or
  // after going back.
  void handed_over(uint64_t frame, Nanos time) {
    replaying_ = false;
    picture_.load(displayed_);
    displayed_frame_ = frame;
    if (start_.resume && !session_) {
      std::string error;
      session_ = SessionRecorder::resume(start_.resume->path, start_.resume->kept, error);
      if (!session_) host_message(program_name_.c_str(), error + "; the session goes on without being kept");
    }
    if (session_) session_->taken_over(frame, frame_digest(displayed_));
    pacer_.restart(time);
    if (screen_.is_open()) {
      present();
      settle_input();
    }
    screen_.update_title();
  }

  // After a replay: the buttons the replay left held are let go unless the person holds them,
  // and the program's pointer goes where the person's is.
  void settle_input() {
    Screen::DisplayCall call;
    int x = 0, y = 0;
    uint32_t held = SDL_GetMouseState(&x, &y);
    if (SDL_GetMouseFocus() == screen_.window()) pointer_at(x, y);
    constexpr uint32_t SDL_BUTTONS[] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK};
    for (int button = 0; button < 3; ++button) {
      if ((input_.buttons() >> button & 1) && !(held & SDL_BUTTONS[button])) input_.button(button, false);
    }
  }

  // ---- Going back ------------------------------------------------------------------------------

  // Goes back REWIND_SECONDS of play for each press of F9 since the last, from frame `from`: the
  // newest snapshot at or before that point is woken and replays the session up to there, and
  // the program that ran is ended. The session keeps what was cut off (session.h).
  void take_back(uint64_t from) {
    int presses = std::exchange(take_backs_, 0);
    if (!session_) return screen_.notify("no session to go back in");
    double hz = refresh_hz_ > 0 ? refresh_hz_ : 60.0;
    uint64_t back = static_cast<uint64_t>(std::llround(REWIND_SECONDS * hz)) * uint64_t(presses);
    uint64_t until = from > back ? from - back : 0;
    auto snapshot = shelf_.take(until);
    if (!snapshot) return screen_.notify("cannot go back: no snapshot of the program before that point");
    std::string error;
    std::optional<Script> kept = session_->go_back(until, error);
    if (!kept) {
      shelf_.add(snapshot->first, std::move(snapshot->second));
      return screen_.notify("cannot go back: " + error);
    }

    // The program that ran ends here; its link goes with it, once the snapshots it parked on the
    // way have been heard of (the copies past `until` are then let go).
    kill(program_, SIGKILL);
    int status = 0;
    waitpid(program_, &status, 0);
    for (;;) {
      bool gone = false;
      std::optional<LinkMessage> left = link_.receive(0, gone);
      if (!left) break;
      if (left->header.kind == LinkKind::Snapshot) shelf_.add(left->header.frame, ParkedCopy(left->header.value));
    }
    link_.close();
    shelf_.discard_after(until);

    // A copy that has ended meanwhile (killed from outside) cannot be woken: the one before it
    // is, replaying a little more.
    std::optional<LinkEnd> link;
    while (!link) {
      auto pair = LinkEnd::pair();
      if (!pair) finish_with(EXIT_HOST_USAGE, "cannot make a link to the program");
      pid_t copy = snapshot->second.release();
      LinkHeader wake;
      wake.kind = LinkKind::Wake;
      wake.value = static_cast<int32_t>(copy);
      wake.frame = until;
      std::vector<ScriptEvent> replay;
      for (const ScriptEvent& event : kept->events) {
        if (event.frame >= snapshot->first && event.action != ScriptAction::Close) replay.push_back(event);
      }
      if (kill(copy, WAKE_SIGNAL) == 0 && handoff_.send(wake, pair->second.fd()) && pair->first.send_input(replay)) {
        program_ = copy;
        program_status_.reset();
        link = std::move(pair->first);
        break;
      }
      snapshot = shelf_.take(until);
      if (!snapshot) finish_with(EXIT_HOST_USAGE, "no snapshot of the program could be woken");
    }
    link_ = std::move(*link);
    input_.restart(kept->events);
    replaying_ = true;
    replay_from_ = snapshot->first;
    hand_over_ = until;
  }

  // ---- Pacing ----------------------------------------------------------------------------------

  // Sleeps until the pacer allows model time `when`, in the event queue so that the window is
  // redrawn, resized and closed meanwhile.
  void keep_pace(Nanos when) {
    for (;;) {
      if (take_backs_ > 0 || close_requested_) return;
      Nanos wall = pacer_.wall_wait(when);
      if (wall <= 0) return;
      if (present_owed_ && screen_.is_open()) {
        present();
        continue;
      }
      if (!screen_.is_open() || wall < 1'000'000) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(wall));
        continue;
      }
      SDL_Event event;
      if (next_event(event, static_cast<int>(wall / 1'000'000))) handle_event(event);
    }
  }

  void step_speed(int direction) {
    double speed = pacer_.speed(), next = speed;
    if (direction > 0) {
      for (double s : SPEED_STEPS) {
        if (s > speed + 1e-9) {
          next = s;
          break;
        }
      }
    } else {
      for (double s : SPEED_STEPS) {
        if (s < speed - 1e-9) next = s;
      }
    }
    pacer_.set_speed(next);
    screen_.set_speed(next);
  }

  // ---- Events ----------------------------------------------------------------------------------

  void take_events() {
    if (!screen_.is_open()) return;
    SDL_Event event;
    while (screen_.is_open() && next_event(event, 0)) handle_event(event);
  }

  // The next event, waiting up to `timeout_ms` for it.
  bool next_event(SDL_Event& event, int timeout_ms) {
    Screen::DisplayCall call;
    return timeout_ms > 0 ? SDL_WaitEventTimeout(&event, timeout_ms) : SDL_PollEvent(&event);
  }

  void handle_event(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: close_requested_ = true; break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          screen_.redraw();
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
      case SDL_KEYDOWN: key_down(event.key); break;
      case SDL_TEXTINPUT:
        if (replaying_) break;
        for (const char* c = event.text.text; *c; ++c) {
          if (auto k = live_key(std::string_view(c, 1))) input_.key(*k);
        }
        break;
      default: break;
    }
  }

  // The window's own keys first: they never reach the program, and a key held down does its
  // work once (the keyboard's repeats are not presses).
  void key_down(const SDL_KeyboardEvent& key) {
    const SDL_Keysym& keysym = key.keysym;
    bool alt = keysym.mod & KMOD_ALT;
    bool own = (alt && (keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER)) || keysym.sym == SDLK_F11 ||
               keysym.sym == SDLK_F7 || keysym.sym == SDLK_F8 || keysym.sym == SDLK_F9 || keysym.sym == SDLK_F12;
    if (own) {
      if (key.repeat) return;
      if (keysym.sym == SDLK_F11 || keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER) {
        screen_.toggle_fullscreen();
      } else if (keysym.sym == SDLK_F9) {
        if (!(keysym.mod & (KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_GUI))) ++take_backs_;
      } else if (replaying_) {
        // The speed and screenshots wait for the program to be back.
      } else if (keysym.sym == SDLK_F7) {
        step_speed(-1);
      } else if (keysym.sym == SDLK_F8) {
        step_speed(+1);
      } else {
        screenshot();
      }
      return;
    }
    if (replaying_) return;
    for (const KeyMapping& m : KEY_MAPPINGS) {
      if (m.sdl == keysym.sym) {
        input_.key(*live_key(m.name));
        return;
      }
    }
  }

  // The pointer at window point (x, y).
  void pointer_at(int x, int y) {
    double area_x = 0, area_y = 0;
    PictureRect picture;
    if (screen_.point(x, y, area_x, area_y, picture)) input_.pointer_at(area_x, area_y, picture);
  }

  // F12: the frame on the screen, at the picture's own size, into the pictures folder.
  void screenshot() {
    const IndexedFrame& shown = screen_.shown();
    if (shown.width <= 0) return screen_.notify("no picture to save yet");
    auto folder = xdg_pictures_dir();
    if (!folder) return screen_.notify("no pictures folder (HOME is not set)");
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    std::string stamp = local_time_stamp();
    for (int n = 1; n < 100; ++n) {
      std::string path = *folder + "/" + program_name_ + "-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
      if (std::filesystem::exists(path, ec)) continue;
      std::string error;
      if (!write_png(path, shown, error)) return screen_.notify("screenshot not saved: " + error);
      return screen_.notify("screenshot " + path);
    }
    screen_.notify("screenshot not saved: too many in one second");
  }

  // ---- The end -------------------------------------------------------------------------------

  // Copies the host let go of, and programs it ended, are collected; the program's own end is
  // kept for finish().
  void reap() {
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
      if (pid == program_) program_status_ = exit_status(status);
    }
  }

  // The picture shown last is checked as the session ends, unless input came after it.
  void final_check() {
    if (session_ && !replaying_ && displayed_frame_ && !session_->checked(*displayed_frame_) &&
        session_->last_frame() <= *displayed_frame_) {
      session_->check(*displayed_frame_, frame_digest(displayed_));
    }
  }

  // The window was closed. While a session is replayed, its script stays as it was, to be taken
  // over later; otherwise the session records the close, and the program is ended through its
  // normal path at its next retrace (this one, when it waits for an answer).
  [[noreturn]] void finish_closed() {
    if (replaying_) {
      kill(program_, SIGKILL);
      finish();
    }
    final_check();
    if (session_) {
      ScriptEvent event;
      event.frame = std::max(live_frame_, session_->last_frame());
      event.action = ScriptAction::Close;
      session_->event(event);
    }
    LinkHeader end;
    end.kind = LinkKind::End;
    end.value = 0;
    link_.send(end);
    finish();
  }

  // The program has ended (or is ending): its status is this process's.
  [[noreturn]] void finish() {
    link_.close();
    if (!program_status_) {
      int status = 0;
      if (waitpid(program_, &status, 0) == program_) program_status_ = exit_status(status);
    }
    if (!replaying_ && !close_requested_) final_check();
    shelf_.clear();
    session_.reset();
    screen_.close();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(program_status_.value_or(0));
  }

  [[noreturn]] void finish_with(int status, const std::string& message) {
    host_message(program_name_.c_str(), message);
    kill(program_, SIGKILL);
    program_status_ = status;
    finish();
  }

  const HostStart& start_;
  std::string program_name_;
  Screen screen_;
  Pacer pacer_;
  LiveInput input_;
  std::unique_ptr<SessionRecorder> session_;
  FrameWriter frames_;
  LinkEnd link_;
  LinkEnd handoff_;
  SharedPicture& picture_;
  pid_t program_;
  std::optional<int> program_status_;
  SnapshotShelf<ParkedCopy> shelf_;

  bool replaying_ = false;    // until the program hands over
  uint64_t replay_from_ = 0;  // the frame a replay starts from
  uint64_t hand_over_ = 0;    // the frame it hands over at
  uint64_t live_frame_ = 0;
  double refresh_hz_ = 0;
  int take_backs_ = 0;  // presses of F9 not acted on yet
  bool close_requested_ = false;

  IndexedFrame displayed_;  // the last picture the program showed that was looked at
  std::optional<uint64_t> displayed_frame_;
  bool present_owed_ = false;  // a newer picture than the one presented waits
  WallClock::time_point last_present_{};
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
  return SessionRecorder::create_in_folder(*folder, heading, start.program_args, start.calendar, error);
}

}  // namespace

std::unique_ptr<Host> make_window_host(const HostStart& start, std::string& error) {
  // The frames folder is ready: run_dos_program prepares it for every host.
  std::unique_ptr<SessionRecorder> session;
  if (!start.resume) {
    bool fatal = false;
    session = session_recorder(start, error, fatal);
    if (!session && fatal) return nullptr;
    if (!session) host_message(start.program.c_str(), "the session is not kept: " + error);
  }
  // Lives as long as either process.
  static std::optional<SharedPicture> picture = SharedPicture::create(error);
  if (!picture) return nullptr;
  auto link = LinkEnd::pair();
  auto handoff = LinkEnd::pair();
  if (!link || !handoff) {
    error = "cannot make a link to the program";
    return nullptr;
  }
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t program = fork();
  if (program < 0) {
    error = "cannot start the program's process";
    return nullptr;
  }
  if (program == 0) {
    session.reset();  // this process writes nothing of it
    return std::make_unique<LinkedHost>(start.program, std::move(link->second), std::move(handoff->second), *picture,
                                        start.resume);
  }
  // The copies the program parks become this process's own when the process that parked them
  // ends, so that this one sees the end of whichever of them runs the program.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  link->second.close();
  handoff->second.close();
  WindowProcess window(start, std::move(session), std::move(link->first), std::move(handoff->first), *picture, program);
  window.run();
}

}  // namespace pc
