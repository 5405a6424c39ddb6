/*
 * Collects a person's pointer, button and key input between retraces as pending entries, then
 * turns them into script events of one frame. Pointer positions stay fractions of the picture
 * until the frame's screen size is known, and a move to the pixel last sent is dropped.
 * `hand_over` applies the events to the machine through the feeder, while `take` only lets the
 * feeder follow them for a program in another process. `restart` and `replay` keep the feeder's
 * button state and the last position in step with scripted events.
 */
#include "platform/host/live_input.h"

#include <algorithm>
#include <cmath>

#include "platform/pc/machine.h"

namespace pc {

PictureRect picture_rect(int area_width, int area_height, int frame_width, int frame_height) {
  // Starts from the widest 4:3 rectangle and narrows it when too tall: an area of 1000 x 600 gives
  // h 750 > 600, so 800 x 600; a 320 x 240 frame then scales by min(800/320, 600/240) = 2 to 640 x
  // 480, placed at (180, 60).
  int w = area_width, h = area_width * 3 / 4;
  if (h > area_height) {
    h = area_height;
    w = area_height * 4 / 3;
  }
  if (frame_width > 0 && frame_width * 3 == frame_height * 4) {
    int scale = std::min(w / frame_width, h / frame_height);
    if (scale >= 1) {
      w = scale * frame_width;
      h = scale * frame_height;
    }
  }
  // At least 1 a side, so the divisions in `pointer_at` never divide by zero, even for an empty
  // area.
  return PictureRect{(area_width - w) / 2, (area_height - h) / 2, std::max(w, 1), std::max(h, 1)};
}

std::optional<Keystroke> live_key(std::string_view name) {
  if (name == " ") return key_from_name("Space");
  return key_from_name(name);
}

void LiveInput::pointer_at(double x, double y, const PictureRect& picture) {
  Pending input;
  input.event.action = ScriptAction::Move;
  input.fx = std::clamp((x - picture.x) / picture.width, 0.0, 1.0);
  input.fy = std::clamp((y - picture.y) / picture.height, 0.0, 1.0);
  // Only a run of moves collapses into its last one; a move after a press or key starts a new
  // entry, so the order of input holds.
  if (!pending_.empty() && pending_.back().event.action == ScriptAction::Move) {
    pending_.back() = input;
  } else {
    pending_.push_back(input);
  }
}

void LiveInput::button(int button, bool down) {
  Pending input;
  input.event.action = down ? ScriptAction::Press : ScriptAction::Release;
  input.event.button = button;
  pending_.push_back(input);
}

void LiveInput::key(Keystroke key) {
  Pending input;
  input.event.action = ScriptAction::Key;
  input.event.key = key;
  pending_.push_back(input);
}

std::vector<ScriptEvent> LiveInput::events_of(uint64_t frame, int width, int height) {
  std::vector<ScriptEvent> events;
  for (Pending& input : pending_) {
    ScriptEvent& event = input.event;
    event.frame = frame;
    if (event.action == ScriptAction::Move) {
      // The far edges (a fraction of 1) give `width` and `height`, which scripts allow.
      event.x = static_cast<int>(std::floor(input.fx * width));
      event.y = static_cast<int>(std::floor(input.fy * height));
      // A skipped move leaves the last position as it was: fx 0.5 on a 320-wide screen gives 160,
      // dropped if 160 went out last.
      if (event.x == last_x_ && event.y == last_y_) continue;
      last_x_ = event.x;
      last_y_ = event.y;
    }
    events.push_back(event);
  }
  // Cleared so that each pending entry goes out in exactly one frame.
  pending_.clear();
  return events;
}

void LiveInput::hand_over(Machine& machine, uint64_t frame, int width, int height,
                          const std::function<void(const ScriptEvent&)>& record) {
  for (const ScriptEvent& event : events_of(frame, width, height)) {
    feeder_.apply(machine, event, width, height);
    if (record) record(event);
  }
}

std::vector<ScriptEvent> LiveInput::take(uint64_t frame, int width, int height) {
  std::vector<ScriptEvent> events = events_of(frame, width, height);
  // The feeder follows without a machine, so its button state matches what the other process
  // applies.
  for (const ScriptEvent& event : events) feeder_.follow(event);
  return events;
}

void LiveInput::restart(const std::vector<ScriptEvent>& events) {
  pending_.clear();
  feeder_ = InputFeeder{};
  // -1 matches no pixel, so the first move after a restart goes out unless the events set a
  // position.
  last_x_ = last_y_ = -1;
  for (const ScriptEvent& event : events) {
    feeder_.follow(event);
    if (event.action == ScriptAction::Move) {
      last_x_ = event.x;
      last_y_ = event.y;
    }
  }
}

void LiveInput::replay(Machine& machine, const ScriptEvent& event, int width, int height) {
  feeder_.apply(machine, event, width, height);
  // Recording a scripted move's pixel keeps a person's pointer at that same pixel from being sent
  // again.
  if (event.action == ScriptAction::Move) {
    last_x_ = event.x;
    last_y_ = event.y;
  }
}

}  // namespace pc
