#include "platform/pc/mouse_driver.h"

#include <algorithm>

#include "platform/pc/machine.h"

namespace pc {

namespace {

constexpr int RETRACES_A_PRESS_STAYS_VISIBLE = 2;

// Press and release bits of button b (0 left, 1 right, 2 middle).
constexpr int PRESS_BIT[3] = {mouse_event::LEFT_PRESSED, mouse_event::RIGHT_PRESSED, mouse_event::MIDDLE_PRESSED};
constexpr int RELEASE_BIT[3] = {mouse_event::LEFT_RELEASED, mouse_event::RIGHT_RELEASED, mouse_event::MIDDLE_RELEASED};

}  // namespace

void MouseDriver::reset() {
  min_x_ = 0;
  max_x_ = 639;
  min_y_ = 0;
  max_y_ = 199;
  x_ = (min_x_ + max_x_ + 1) / 2;
  y_ = (min_y_ + max_y_ + 1) / 2;
  mask_ = 0;
  handler_ = nullptr;
  hide_count_ = 1;
}

void MouseDriver::clamp_position() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
}

void MouseDriver::call(REGS& regs) {
  if (!present_) return;
  switch (regs.w.ax) {
    case 0x00:  // reset: AX = 0xFFFF when installed, BX = number of buttons
      reset();
      regs.x.eax = 0xFFFF;
      regs.x.ebx = BUTTONS;
      break;
    case 0x01: hide_count_ = std::max(0, hide_count_ - 1); break;
    case 0x02: ++hide_count_; break;
    case 0x03:  // BX buttons, CX horizontal, DX vertical
      regs.x.ebx = static_cast<unsigned>(buttons_);
      regs.x.ecx = static_cast<unsigned>(x_);
      regs.x.edx = static_cast<unsigned>(y_);
      break;
    case 0x07:
      min_x_ = std::min<short>(regs.w.cx, regs.w.dx);
      max_x_ = std::max<short>(regs.w.cx, regs.w.dx);
      clamp_position();
      break;
    case 0x08:
      min_y_ = std::min<short>(regs.w.cx, regs.w.dx);
      max_y_ = std::max<short>(regs.w.cx, regs.w.dx);
      clamp_position();
      break;
    case 0x0C:  // CX = event mask, ES:EDX = handler
      mask_ = regs.w.cx;
      handler_ = regs.x.es_edx;
      break;
    default: break;
  }
}

// Without a driver, nothing picks up what the mouse does.
void MouseDriver::queue_position(Nanos when, int x, int y, int width, int height) {
  if (!present_) return;
  queue_.push_back(Event{when, true, x, y, std::max(width, 1), std::max(height, 1), 0});
}

void MouseDriver::queue_buttons(Nanos when, int buttons) {
  if (!present_) return;
  queue_.push_back(Event{when, false, 0, 0, 0, 0, buttons & 7});
}

// Button states queued ahead of `event` are already applied to buttons_ as they are delivered,
// so the release test looks at the buttons as they stand when the event comes up.
uint64_t MouseDriver::earliest_frame(const Event& event) const {
  if (event.is_position) return 0;
  uint64_t earliest = 0;
  for (int b = 0; b < 3; ++b) {
    bool released = (buttons_ >> b & 1) && !(event.buttons >> b & 1);
    if (released) earliest = std::max(earliest, press_frame_[b] + RETRACES_A_PRESS_STAYS_VISIBLE);
  }
  return earliest;
}

std::optional<Nanos> MouseDriver::next_due_time(const Machine& machine) const {
  if (queue_.empty()) return std::nullopt;
  const Event& next = queue_.front();
  uint64_t frame = earliest_frame(next);
  if (frame > machine.frame()) return std::max(next.when, machine.time_of_frame(frame));
  return next.when;
}

void MouseDriver::deliver_due(Machine& machine) {
  while (!queue_.empty()) {
    const Event event = queue_.front();
    if (event.when > machine.now() || earliest_frame(event) > machine.frame()) return;
    queue_.pop_front();

    int events = 0;
    if (event.is_position) {
      int old_x = x_, old_y = y_;
      x_ = min_x_ + static_cast<int>(int64_t(max_x_ - min_x_) * event.x / event.width);
      y_ = min_y_ + static_cast<int>(int64_t(max_y_ - min_y_) * event.y / event.height);
      clamp_position();
      if (x_ != old_x || y_ != old_y) events |= mouse_event::MOVED;
    } else {
      for (int b = 0; b < 3; ++b) {
        bool was = buttons_ >> b & 1, is = event.buttons >> b & 1;
        if (!was && is) {
          events |= PRESS_BIT[b];
          press_frame_[b] = machine.frame();
        }
        if (was && !is) events |= RELEASE_BIT[b];
      }
      buttons_ = event.buttons;
    }
    int reported = events & mask_;
    if (reported && handler_) handler_(reported, y_, buttons_, x_);
  }
}

}  // namespace pc
