// What the machine needs from the program that shows it: a window, or a headless run.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/vga.h"

namespace pc {

class Machine;

class Host {
 public:
  virtual ~Host() = default;

  // The machine is built and the program is about to start: input scripted for frame 0 goes in.
  virtual void attach(Machine& machine) { (void)machine; }

  // A real-time host ties model time to the wall clock; otherwise model time is virtual and
  // jumps to the next event instead of waiting. The answer never changes.
  virtual bool real_time() const = 0;
  // Wall-clock time since the machine started (real-time hosts only).
  virtual Nanos elapsed() { return 0; }
  // Sleep until elapsed() reaches `until`, taking host input meanwhile; may return early when
  // input arrives (real-time hosts only).
  virtual void wait(Nanos until) { (void)until; }

  // At each start of vertical retrace, after the adapter has latched its display start: feed
  // the input of this frame.
  virtual void on_retrace(Machine& machine, uint64_t frame) = 0;
  // When the beam begins to draw the picture of frame `frame` (the top line after its
  // retrace): the moment to show or record it, since what the program writes during the
  // blanking (palette, panning) is part of it.
  virtual void on_display(Machine& machine, uint64_t frame) { (void)machine, (void)frame; }
  // The BIOS has set a video mode (a window opens for graphics and closes for text).
  virtual void on_video_mode(Machine& machine, bool graphics) = 0;

  // Virtual hosts: the frame at which the next scripted input arrives, or nothing when the
  // script is spent.
  virtual std::optional<uint64_t> next_input_frame() { return std::nullopt; }
  // Virtual hosts: the program waits for input that will never come. Ends the run.
  virtual void input_exhausted(Machine& machine) { (void)machine; }
};

}  // namespace pc
