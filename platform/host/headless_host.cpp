#include "platform/host/headless_host.h"

#include <utility>

#include "platform/pc/machine.h"

namespace pc {

HeadlessHost::HeadlessHost(const HostOptions& options, Script script, std::string program_name,
                           std::unique_ptr<SessionRecorder> recorder)
    : options_(options),
      player_(std::move(script), options.script),
      program_(std::move(program_name)),
      recorder_(std::move(recorder)),
      frames_(options) {}

void HeadlessHost::attach(Machine& machine) { feed_until(machine, machine.frame()); }

// The scanned-out picture of the current frame, scanned once however often it is asked for.
const IndexedFrame& HeadlessHost::picture(Machine& machine) {
  if (picture_frame_ != machine.frame()) {
    machine.vga().scan_out(picture_);
    picture_frame_ = machine.frame();
  }
  return picture_;
}

void HeadlessHost::feed_until(Machine& machine, uint64_t frame) {
  while (const ScriptEvent* next = player_.next_due(frame)) {
    const ScriptEvent& event = *next;
    if (recorder_) recorder_->event(event);
    if (event.action == ScriptAction::Close) end_program(0);
    auto [width, height] = machine.vga().screen_size();
    feeder_.apply(machine, event, width, height);
  }
}

void HeadlessHost::on_retrace(Machine& machine, uint64_t frame) {
  if (frame > options_.frame_limit) {
    host_message(program_.c_str(), "frame limit " + std::to_string(options_.frame_limit) + " reached; ending the run");
    end_program(EXIT_FRAME_LIMIT);
  }
  feed_until(machine, frame);
}

void HeadlessHost::on_display(Machine& machine, uint64_t frame) {
  picture_frame_ = UINT64_MAX;  // the picture as the beam begins to draw it
  if (const ScriptCheck* check = player_.check_at(frame)) {
    uint64_t digest = frame_digest(picture(machine));
    if (digest != check->digest) {
      host_message(program_.c_str(), player_.mismatch(*check, digest));
      end_program(EXIT_CHECK_FAILED);
    }
  }
  if (recorder_ && recorder_->check_due(frame)) recorder_->check(frame, frame_digest(picture(machine)));
  if (!graphics_) return;
  if (frames_.wants(frame)) frames_.write(frame, picture(machine), program_.c_str());

  // Once the script is spent, a screen that stays the same can only be waiting for input.
  if (!player_.spent()) return;
  const IndexedFrame& shown = picture(machine);
  if (idle_frames_ > 0 && shown == idle_picture_) {
    if (++idle_frames_ > IDLE_FRAMES_AFTER_SCRIPT) {
      host_message(program_.c_str(), "the input script is spent and the screen has not changed for " +
                                         std::to_string(IDLE_FRAMES_AFTER_SCRIPT) + " frames (frame " +
                                         std::to_string(frame) + "); ending the run");
      end_program(EXIT_INPUT_SPENT);
    }
  } else {
    // The new picture becomes the one to compare with; the scan buffer takes the old one's
    // storage, and the next ask scans again.
    std::swap(picture_, idle_picture_);
    picture_frame_ = UINT64_MAX;
    idle_frames_ = 1;
  }
}

void HeadlessHost::on_video_mode(Machine& machine, bool graphics) {
  (void)machine;
  graphics_ = graphics;
  idle_frames_ = 0;
  if (graphics && stop_at_graphics_) end_program(0);
}

std::optional<uint64_t> HeadlessHost::next_input_frame() { return player_.next_frame(); }

void HeadlessHost::input_exhausted(Machine& machine) {
  if (stop_at_graphics_) end_program(0);
  host_message(program_.c_str(), "the input script is spent and the program waits for input (frame " +
                                     std::to_string(machine.frame()) + "); ending the run");
  end_program(EXIT_INPUT_SPENT);
}

}  // namespace pc
