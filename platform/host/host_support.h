// What both hosts share: turning script events into driver and keyboard input, writing frames
// as PNG files, and the calendar clock that time() reads.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/host/host_options.h"
#include "platform/host/script.h"
#include "platform/pc/vga.h"

namespace pc {

class Machine;

// Hands script events to the machine's mouse driver and keyboard, keeping the button state
// that press and release change. Input of a frame is queued at the time its retrace began, so
// a live session and its replay give the program the same input at the same points.
class InputFeeder {
 public:
  // `width` x `height` is the screen of the current mode, for pointer positions.
  void apply(Machine& machine, const ScriptEvent& event, int width, int height);
  // Follows `event` without a machine to give it to: the buttons it leaves held. A host that
  // hands the input to a program in another process keeps its state so.
  void follow(const ScriptEvent& event) { buttons_ = buttons_after(event); }
  // The buttons held, as bits: 1 left, 2 right, 4 middle.
  int buttons() const { return buttons_; }

 private:
  int buttons_after(const ScriptEvent& event) const;
  int buttons_ = 0;
};

// --frames=DIR and --frame-select: writes the selected frames as DIR/frame-NNNNNN.png.
class FrameWriter {
 public:
  explicit FrameWriter(const HostOptions& options);
  bool active() const { return !dir_.empty(); }
  bool wants(uint64_t frame) const { return active() && options_.frame_selected(frame); }
  // Creates the folder; false with `error` set when it cannot.
  bool prepare(std::string& error);
  // Writes one frame; on a fault reports it and ends the run.
  void write(uint64_t frame, const IndexedFrame& picture, const char* program);

 private:
  const HostOptions& options_;
  std::string dir_;
};

// The calendar clock behind time(): the real clock, or one that starts at a fixed second and
// then follows model time.
void set_fixed_calendar(std::optional<int64_t> start);
std::optional<int64_t> fixed_calendar_start();
time_t calendar_time(time_t* out);

// "name: message" on standard error, name being the program's file name.
void host_message(const char* program, const std::string& message);
// Ends the program through exit(), so that atexit handlers and destructors run.
[[noreturn]] void end_program(int status);

}  // namespace pc
