// What the machine needs from the program that shows it: a window, or a headless run.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/model_time.h"

namespace pc {

class Machine;

class Host {
 public:
  virtual ~Host() = default;

  // A real-time host runs the program as it happens: input can arrive at any moment, and the
  // host keeps model time in step with the wall clock in its own way (elapsed, wait). Otherwise
  // model time is virtual, jumps to the next event instead of waiting, and input comes only as
  // next_input_frame announces it. The answer never changes.
  virtual bool real_time() const = 0;
  // Real-time hosts: the host's clock, in model time. At every I/O point the machine brings
  // model time up to it, and model time never runs more than a little ahead of it without a
  // wait(). The real-time host's clock is the wall clock since it started, so model time
  // follows the wall clock. The window host's is the model time it has let pass, which never
  // leads model time: there model time moves only where the program waits, as in a headless
  // replay, and the host holds each retrace back until the wall clock has come as far.
  virtual Nanos elapsed() { return 0; }
  // Real-time hosts: the program waits until model time `until`; return once elapsed() has come
  // that far (the real-time host sleeps until then; the window host grants it at once).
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
