#include "platform/browser/browser_host.h"

#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/host/host_support.h"
#include "platform/host/live_input.h"
#include "platform/host/pacer.h"
#include "platform/host/script.h"
#include "platform/host/session.h"
#include "platform/pc/machine.h"

// What the host asks of the page.
// clang-format off
EM_JS(int, page_present, (), {
  return typeof Module.velkaranPage == "object" ? 1 : 0;
});
EM_JS(void, page_show, (const uint8_t* rgba, int width, int height, double frame), {
  Module.velkaranPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, frame);
});
EM_JS(int, page_wants, (double frame), {
  return Module.velkaranPage.wants(frame) ? 1 : 0;
});
EM_JS(void, page_video_mode, (int graphics), {
  Module.velkaranPage.videoMode(graphics != 0);
});
// The runtime counts a sleep as a reason to stay alive, and still holds that count when the
// program runs on after it, so an exit() from there would not end the runtime and the page would
// never hear of it. Back from a sleep, the program itself is all that runs: the count goes, and
// an exit() ends the runtime, telling the page the program's status (Module.onExit).
EM_JS(void, runtime_awake, (), {
  runtimeKeepaliveCounter = 0;
});
// clang-format on

// The sleep that the page's input can end early (browser_host.js).
extern "C" {
void velkaran_page_sleep(double ms);
void velkaran_page_wake();
}

namespace pc {

namespace {

constexpr Nanos NANOS_PER_MS = 1'000'000;

// The browser's clock, in nanoseconds.
Nanos browser_wall_clock() { return static_cast<Nanos>(emscripten_get_now() * double(NANOS_PER_MS)); }

// While the picture stays the same and no input waits, model time may run this far ahead of the
// browser's clock before the program sleeps, so that it sleeps once for many retraces instead
// of once for each. Input ends such a sleep early; a new picture made meanwhile waits until its
// time has come (SHOWN_EARLY_AT_MOST).
constexpr Nanos STEADY_LEAD = 250'000'000;
// A new picture is shown no earlier than this before its time: a little more than a frame, so
// that one that comes at the pace of the retrace never waits.
constexpr Nanos SHOWN_EARLY_AT_MOST = 20'000'000;
// Frames shown unchanged in a row before the picture counts as steady.
constexpr int STEADY_FRAMES = 2;

// The page hands pointer positions over as fractions of the canvas; the input takes them as
// points of an area this large.
constexpr int POINTER_AREA = 1 << 20;

// The page's names of the keys the program is given, where they differ from a script's.
struct KeyName {
  const char* page;
  const char* script;
};
constexpr KeyName PAGE_KEY_NAMES[] = {
    {"ArrowUp", "Up"}, {"ArrowDown", "Down"}, {"ArrowLeft", "Left"}, {"ArrowRight", "Right"}, {"Esc", "Escape"},
};
// Keys that keep their meaning in the browser even where a script could name them.
constexpr const char* BROWSER_KEYS[] = {"F5", "F11", "F12"};

class BrowserHost;
BrowserHost* the_host = nullptr;
// The session as a script, as the window keeps it. It outlives the host and the program's own
// end (it is never destroyed), so that the page can still hand it out after the program has
// ended.
SessionRecorder* recording = nullptr;

class BrowserHost : public Host {
 public:
  // `replay` (--replay) is played beside the person's input; `replay_name` names it in messages.
  BrowserHost(std::string program, Script replay, std::string replay_name)
      : program_(std::move(program)), player_(std::move(replay), std::move(replay_name)) {
    the_host = this;
  }
  // The program has ended: the picture shown last is checked, unless input came after it.
  ~BrowserHost() override {
    check_last_picture();
    the_host = nullptr;
  }

  // The replayed script's input of frame 0 goes in before the program starts, as it does headless.
  void attach(Machine& machine) override {
    machine_ = &machine;
    auto [width, height] = machine.vga().screen_size();
    replay_due(machine, machine.frame(), width, height);
  }

  bool real_time() const override { return true; }

  // As in the window: the clock is the model time the host has let pass, and the wall clock
  // holds it back once a frame, at the retrace.
  Nanos elapsed() override { return allowed_; }
  void wait(Nanos until) override { allowed_ = std::max(allowed_, until); }

  void on_video_mode(Machine& machine, bool graphics) override {
    machine_ = &machine;
    graphics_ = graphics;
    shown_ = IndexedFrame{};
    unchanged_frames_ = 0;
    page_video_mode(graphics);
  }

  void on_retrace(Machine& machine, uint64_t frame) override {
    machine_ = &machine;
    keep_pace(machine.frame_start(), unchanged_frames_ >= STEADY_FRAMES && input_.empty() && player_.spent());
    std::optional<uint64_t> replayed = player_.next_frame();
    bool replaying = replayed && *replayed <= frame;
    if (input_.empty() && !replaying) return;
    // Pointer positions become pixels of the picture as the adapter now sets it up.
    auto [width, height] = machine.vga().screen_size();
    // The person's input and the replayed script's share one button state, and each event is
    // recorded as it is applied, so that the recording replays to the same input: the person's
    // release of a button the script holds lets go of it, as it does in the replay.
    input_.hand_over(machine, frame, width, height, [](const ScriptEvent& event) { recording->event(event); });
    replay_due(machine, frame, width, height);
  }

  void on_display(Machine& machine, uint64_t frame) override {
    // The replayed script's check line of this frame is verified, and the recording gets one
    // every CHECK_INTERVAL frames, in text modes too, as in the native hosts.
    const ScriptCheck* expected = player_.check_at(frame);
    bool check = recording->check_due(frame);
    // When one step of model time passes several frames, only the last is looked at, unless
    // the page wants that frame itself or it is checked.
    bool superseded = machine.time_of_frame(frame + 1) <= machine.now();
    bool wanted = graphics_ && page_wants(static_cast<double>(frame));
    if (superseded && !wanted && !expected && !check) return;
    machine.vga().scan_out(frame_);
    scanned_frame_ = frame;
    if (expected || check) {
      uint64_t digest = frame_digest(frame_);
      if (expected && digest != expected->digest) {
        host_message(program_.c_str(), player_.mismatch(*expected, digest));
        end_program(EXIT_CHECK_FAILED);
      }
      if (check) recording->check(frame, digest);
    }
    // A text mode is shown as text, on the page's panel.
    if (!graphics_ || (superseded && !wanted)) return;
    if (frame_ == shown_ && !wanted) {
      ++unchanged_frames_;
      return;
    }
    unchanged_frames_ = 0;
    if (machine.now() - pacer_.clock() > SHOWN_EARLY_AT_MOST) sleep_until(machine.now());
    shown_ = frame_;
    rgba_.resize(size_t(frame_.width) * size_t(frame_.height) * 4);
    to_pixels(frame_, PixelOrder::RgbaBytes, rgba_.data(), size_t(frame_.width) * 4);
    page_show(rgba_.data(), frame_.width, frame_.height, static_cast<double>(frame));
  }

  // ---- From the page -------------------------------------------------------------------------

  void pointer(double fx, double fy) {
    if (!graphics_) return;
    input_.pointer_at(fx * POINTER_AREA, fy * POINTER_AREA, PictureRect{0, 0, POINTER_AREA, POINTER_AREA});
    velkaran_page_wake();
  }
  void button(int button, bool down) {
    if (graphics_ || !down) {
      input_.button(button, down);
      velkaran_page_wake();
    }
  }
  bool key(const char* page_name) {
    std::string_view name = page_name;
    for (const char* browser : BROWSER_KEYS) {
      if (name == browser) return false;
    }
    for (const KeyName& k : PAGE_KEY_NAMES) {
      if (name == k.page) name = k.script;
    }
    auto key = live_key(name);
    if (!key) return false;
    input_.key(*key);
    velkaran_page_wake();
    return true;
  }

  // The picture looked at last gets its check line, unless input came after it: as the session
  // ends, and as the page hands the session out while it goes on.
  void check_last_picture() {
    if (scanned_frame_ && !recording->checked(*scanned_frame_) && recording->last_frame() <= *scanned_frame_) {
      recording->check(*scanned_frame_, frame_digest(frame_));
    }
  }

 private:
  // Gives the program the replayed script's input due by retrace `frame`, recorded at that frame.
  // Its close ends the program there, as the window's close does.
  void replay_due(Machine& machine, uint64_t frame, int width, int height) {
    while (const ScriptEvent* due = player_.next_due(frame)) {
      ScriptEvent event = *due;
      event.frame = frame;
      if (event.action == ScriptAction::Close) {
        check_last_picture();
        recording->event(event);
        end_program(0);
      }
      input_.replay(machine, event, width, height);
      recording->event(event);
    }
  }

  // Holds the program back at the retrace of model time `when` until the browser's clock
  // reaches it; while the picture is `steady`, only once model time is STEADY_LEAD ahead.
  void keep_pace(Nanos when, bool steady) {
    Nanos remaining = pacer_.wall_wait(when);
    if (remaining <= 0 || (steady && remaining < STEADY_LEAD)) return;
    sleep_until(when);
  }

  // Sleeps until the browser's clock reaches model time `when`, in whole milliseconds rounded
  // up, so that a program waiting on the beam wakes about once a retrace. Input ends the sleep
  // early: the program takes it at once.
  void sleep_until(Nanos when) {
    Nanos remaining = when - pacer_.clock();
    velkaran_page_sleep(static_cast<double>((remaining + NANOS_PER_MS - 1) / NANOS_PER_MS));
    runtime_awake();
    // Woken early by input: the clock is set forward to model time, so that the frames that
    // answer the input are shown at once rather than when the clock catches up.
    pacer_.bring_forward(when);
  }

  std::string program_;
  Pacer pacer_{browser_wall_clock};
  Nanos allowed_ = 0;
  Machine* machine_ = nullptr;
  bool graphics_ = false;
  int unchanged_frames_ = 0;  // frames scanned out the same as the one shown, in a row

  IndexedFrame frame_;                     // scanned at the last display looked at
  std::optional<uint64_t> scanned_frame_;  // its frame
  IndexedFrame shown_;                     // shown last
  std::vector<uint8_t> rgba_;
  LiveInput input_;
  ScriptPlayer player_;
};

}  // namespace

std::unique_ptr<Host> make_browser_host(const HostStart& start, std::string& error) {
  const HostOptions& options = start.options;
  if (!page_present()) {
    error = "no web page to show the program on; under node, run it with --headless";
    return nullptr;
  }
  if (!options.record.empty()) {
    error = "--record is for the window; the page records every session (Download recording)";
    return nullptr;
  }
  if (!options.frames_dir.empty()) {
    error = "--frames is for the native build; the page shows the frames on its canvas";
    return nullptr;
  }
  // Every session is recorded with its arguments and the second its calendar starts at, which
  // a replayed script gives as a headless run takes them (run_dos_program).
  recording = SessionRecorder::in_memory("session of " + start.program +
                                             " in a browser; replay it with --headless --script=FILE, take it over "
                                             "with --resume=FILE",
                                         start.program_args, start.calendar)
                  .release();
  return std::make_unique<BrowserHost>(start.program, start.replay, options.replay);
}

}  // namespace pc

// The page's calls. Each only queues what the program is given at the next retrace, so the page
// may make them while the program sleeps.
extern "C" {

EMSCRIPTEN_KEEPALIVE void velkaran_pointer(double fx, double fy) {
  if (pc::the_host) pc::the_host->pointer(fx, fy);
}

EMSCRIPTEN_KEEPALIVE void velkaran_button(int button, int down) {
  if (pc::the_host && button >= 0 && button <= 2) pc::the_host->button(button, down != 0);
}

// Whether the program takes the key named `name` (a KeyboardEvent key); the others stay with
// the browser.
EMSCRIPTEN_KEEPALIVE int velkaran_key(const char* name) { return pc::the_host && pc::the_host->key(name) ? 1 : 0; }

// The size of the picture of a `frame_width` x `frame_height` frame in an area of the page, as
// width << 16 | height: the rule the window follows too.
EMSCRIPTEN_KEEPALIVE int velkaran_picture_size(int area_width, int area_height, int frame_width, int frame_height) {
  pc::PictureRect r = pc::picture_rect(std::clamp(area_width, 1, 0x7FFF), std::clamp(area_height, 1, 0x7FFF),
                                       frame_width, frame_height);
  return r.width << 16 | r.height;
}

// The picture the program showed last gets its check line in the session, unless input came
// after it: the page calls this before it hands the session out while the program runs.
EMSCRIPTEN_KEEPALIVE void velkaran_check_last_picture() {
  if (pc::the_host) pc::the_host->check_last_picture();
}

// The session so far as a script.
EMSCRIPTEN_KEEPALIVE const char* velkaran_recording() { return pc::recording ? pc::recording->text().c_str() : ""; }
}
