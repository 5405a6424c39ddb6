// The input of a person at a real-time host (the window, the browser): pointer, buttons and
// keys as they happen, handed to the machine at the start of the next retrace, which is the
// moment a replay of the recorded script hands them over too, so the replay sees the same.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/host_support.h"
#include "platform/host/script.h"

namespace pc {

class Machine;

// Where a frame of `frame_width` x `frame_height` pixels is shown in an area of `area_width` x
// `area_height`: the largest 4:3 rectangle, centred; for square pixels (a 4:3 frame) the
// largest whole multiple of the frame that fits, when one does.
struct PictureRect {
  int x = 0, y = 0, width = 1, height = 1;
};
PictureRect picture_rect(int area_width, int area_height, int frame_width, int frame_height);

// The keystroke of a key the program is given, by its script name ("Escape", "Up", "a"); a
// space counts as Space. Nothing for keys that stay with the host.
std::optional<Keystroke> live_key(std::string_view name);

class LiveInput {
 public:
  // The pointer at point (x, y) of an area whose picture lies at `picture`: kept as a fraction
  // of the picture, clamped to it, so that the area around the picture counts as its nearest
  // edge. Movements between two retraces come to the program as one.
  void pointer_at(double x, double y, const PictureRect& picture);
  // Button 0 left, 1 right, 2 middle.
  void button(int button, bool down);
  void key(Keystroke key);

  bool empty() const { return pending_.empty(); }
  // The buttons held as the program sees them, as bits: 1 left, 2 right, 4 middle.
  int buttons() const { return feeder_.buttons(); }

  // A scripted event given to the program: a recorded session the window replays before the
  // person takes over, or a script the browser replays beside the person's input. It changes the
  // same button state as the person's input, so that a person's release lets go of a button the
  // script holds, and the other way round, as when the two are replayed from one recording.
  void replay(Machine& machine, const ScriptEvent& event, int width, int height);

  // The input of retrace `frame` for a program in another process, as `hand_over` would give
  // it; the input's state follows it.
  std::vector<ScriptEvent> take(uint64_t frame, int width, int height);
  // Starts again from no input and follows `events` (a session's, up to where it is taken over):
  // the person's input goes on from the state they leave.
  void restart(const std::vector<ScriptEvent>& events);

  // At the start of retrace `frame`: hands the input over, pointer positions becoming pixels of
  // the screen of the current mode, `width` x `height`. Each event handed over goes to `record`
  // as its script line.
  void hand_over(Machine& machine, uint64_t frame, int width, int height,
                 const std::function<void(const ScriptEvent&)>& record);

 private:
  struct Pending {
    ScriptEvent event;
    double fx = 0, fy = 0;  // a Move's position as a fraction of the picture
  };
  // The pending input as events of frame `frame`, pointer positions that change nothing left out.
  std::vector<ScriptEvent> events_of(uint64_t frame, int width, int height);
  std::vector<Pending> pending_;
  InputFeeder feeder_;
  int last_x_ = -1, last_y_ = -1;
};

}  // namespace pc
