// What the machine needs from the program that shows it: a window, or a headless run.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/model_time.h"

namespace pc {

class Machine;

class Host {
 public:
  virtual ~Host() = default;

  // The machine is built and the program is about to start: input scripted for frame 0 goes in.
  virtual void attach(Machine& machine) { (void)machine; }

  // A real-time host runs the program as the wall clock goes: input can arrive at any moment,
  // and model time follows the host's clock (elapsed, wait). Otherwise model time is virtual:
  // the machine never asks the wall clock, and a program that waits for input sees time jump
  // to the next input next_input_frame announces, or to the next retrace when none is
  // announced. The window host is such a host: it takes the person's input at the retraces and
  // holds each retrace back until the wall clock has come as far (not at all while it replays
  // a session), so that a session in the window runs through the same model times as its
  // headless replay. The answer never changes.
  virtual bool real_time() const = 0;
  // Real-time hosts: the host's clock, in model time. At every I/O point the machine brings
  // model time up to it, and model time never runs more than a little ahead of it without a
  // wait(). The real-time host's clock is the wall clock since it started.
  virtual Nanos elapsed() { return 0; }
  // Real-time hosts: the program waits until model time `until`; return once elapsed() has come
  // that far (the real-time host sleeps until then).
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
