// The DOS mouse driver behind software interrupt 0x33: reset, hide cursor, position and
// buttons, horizontal and vertical range, and the event handler it calls at interrupt time.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/dos.h"
#include "platform/pc/model_time.h"

namespace pc {

class Machine;

constexpr int MOUSE_INTERRUPT = 0x33;

// Event mask bits, as the driver reports them to the handler.
namespace mouse_event {
constexpr int MOVED = 0x01;
constexpr int LEFT_PRESSED = 0x02, LEFT_RELEASED = 0x04;
constexpr int RIGHT_PRESSED = 0x08, RIGHT_RELEASED = 0x10;
constexpr int MIDDLE_PRESSED = 0x20, MIDDLE_RELEASED = 0x40;
}  // namespace mouse_event

class MouseDriver {
 public:
  static constexpr int BUTTONS = 2;

  // Software interrupt 0x33, function in AX. Without a driver the call changes no register,
  // so a reset returns AX = 0 as DOS does when nothing is behind the interrupt.
  void call(REGS& regs);

  // Whether a driver is loaded. A machine starts with one.
  void set_present(bool present) { present_ = present; }
  bool present() const { return present_; }

  // Host input at model time `when`. A position is given in pixels of a screen `width` x
  // `height` (0..width and 0..height), and becomes driver coordinates in the ranges set by
  // functions 0x07 and 0x08 when it is delivered.
  void queue_position(Nanos when, int x, int y, int width, int height);
  void queue_buttons(Nanos when, int buttons);

  // Interrupt delivery at an I/O point: calls the handler for every event due at the machine's
  // time, in order. A release waits until the press it ends has been visible for two vertical
  // retraces, so that a quick click is still seen by a program that polls once a frame.
  void deliver_due(Machine& machine);
  // When the next queued event becomes deliverable, if any is queued.
  std::optional<Nanos> next_due_time(const Machine& machine) const;
  bool has_queued() const { return !queue_.empty(); }

  // State as the driver keeps it.
  int x() const { return x_; }
  int y() const { return y_; }
  int buttons() const { return buttons_; }
  int event_mask() const { return mask_; }
  MouseCallback handler() const { return handler_; }
  int min_x() const { return min_x_; }
  int max_x() const { return max_x_; }
  int min_y() const { return min_y_; }
  int max_y() const { return max_y_; }

 private:
  struct Event {
    Nanos when;
    bool is_position;
    int x, y, width, height;  // position events
    int buttons;              // button events
  };
  // The frame from which `event` may be delivered, given the presses seen so far.
  uint64_t earliest_frame(const Event& event) const;
  void reset();
  void clamp_position();

  std::deque<Event> queue_;
  bool present_ = true;
  int x_ = 320, y_ = 100;
  int buttons_ = 0;
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  int mask_ = 0;
  MouseCallback handler_ = nullptr;
  int hide_count_ = 1;
  uint64_t press_frame_[BUTTONS + 1] = {};
};

}  // namespace pc
