// The headless host: no window, virtual time that jumps from event to event, input from a
// script whose check lines it verifies, frames written as PNG files, and the session written
// again with check lines (--record). A run always ends: when the script is spent while the
// program waits for input, when the screen stays unchanged long after the script is spent, or
// past the frame limit - each with a message on standard error and its own exit status.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/host/host_options.h"
#include "platform/host/host_support.h"
#include "platform/host/script.h"
#include "platform/host/session.h"
#include "platform/pc/host.h"

namespace pc {

class HeadlessHost : public Host {
 public:
  // `recorder`, when given, writes the session as it runs.
  HeadlessHost(const HostOptions& options, Script script, std::string program_name,
               std::unique_ptr<SessionRecorder> recorder = nullptr);

  // Feeds the input scripted for frame 0, before the program runs.
  void attach(Machine& machine) override;
  // --help: the program is stopped (exit status 0) if it goes on into a graphics mode.
  void stop_at_graphics() { stop_at_graphics_ = true; }

  bool real_time() const override { return false; }
  void on_retrace(Machine& machine, uint64_t frame) override;
  void on_display(Machine& machine, uint64_t frame) override;
  void on_video_mode(Machine& machine, bool graphics) override;
  std::optional<uint64_t> next_input_frame() override;
  void input_exhausted(Machine& machine) override;

 private:
  void feed_until(Machine& machine, uint64_t frame);
  const IndexedFrame& picture(Machine& machine);

  const HostOptions& options_;
  ScriptPlayer player_;
  std::string program_;
  std::unique_ptr<SessionRecorder> recorder_;
  InputFeeder feeder_;
  FrameWriter frames_;
  bool graphics_ = false;
  bool stop_at_graphics_ = false;

  IndexedFrame picture_;
  uint64_t picture_frame_ = UINT64_MAX;  // the frame `picture_` was scanned at
  IndexedFrame idle_picture_;
  uint64_t idle_frames_ = 0;
};

}  // namespace pc
