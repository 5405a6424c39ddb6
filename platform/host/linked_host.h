// The host a program runs under in a process of its own, shown by a host process at the other
// end of a link (program_link.h): the window. At each retrace it asks the host for the input of
// that frame (the host holds it back meanwhile to pace the program against the wall clock); each
// frame's picture goes to the memory both share. While it replays a session, up to the frame
// where the person takes over, it feeds the script's input itself as fast as the program runs,
// verifying the check lines, and only tells the host how far it has come.
//
// Every SNAPSHOT_FRAMES of play it parks a copy of its process (fork) at the start of a retrace,
// before that frame's input, and tells the host. The copy waits for WAKE_SIGNAL, or for the
// host's end (then it ends). Woken, it becomes the program: it takes the link the host hands it
// on the hand-off link, replays the session's input from its frame to the frame to go back to,
// and hands over there. So going back costs the host a few frames of replay, however long the
// session. The host holds two descriptors for all of this, however many copies are parked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/host_support.h"
#include "platform/host/program_link.h"
#include "platform/host/session.h"
#include "platform/pc/host.h"

namespace pc {

class LinkedHost : public Host {
 public:
  // `replay`, when given, is replayed up to its hand-over frame before the host takes input.
  LinkedHost(std::string program, LinkEnd link, LinkEnd handoff, SharedPicture& picture,
             std::optional<ResumePlan> replay);
  ~LinkedHost() override;

  bool real_time() const override { return false; }
  void attach(Machine& machine) override;
  void on_retrace(Machine& machine, uint64_t frame) override;
  void on_display(Machine& machine, uint64_t frame) override;
  void on_video_mode(Machine& machine, bool graphics) override;
  std::optional<uint64_t> next_input_frame() override;

 private:
  // Forks a parked copy at the start of frame `frame`. The program goes on at once; the copy
  // waits, and returns from here only when it is woken, replaying to the frame it is woken for.
  void park(uint64_t frame);
  void feed_script(Machine& machine, uint64_t frame);
  void hand_over(Machine& machine, uint64_t frame);
  void send(const LinkHeader& header);
  // Waits for the host's answer; ends the program when the host ends it or is gone.
  LinkMessage answer();
  [[noreturn]] void host_gone();
  void silence_stdout();
  void restore_stdout();

  std::string program_;
  LinkEnd link_;
  LinkEnd handoff_;
  SharedPicture& picture_;
  InputFeeder feeder_;
  IndexedFrame scanned_;

  std::optional<ScriptPlayer> player_;
  uint64_t hand_over_ = 0;
  uint64_t last_frame_ = 0;  // the retrace seen last
  bool replaying_ = false;
  bool verify_ = false;  // the check lines of the replayed script are verified
  uint64_t next_park_ = 0;
  int64_t next_progress_ = 0;  // wall clock, while replaying
  bool parked_any_ = false;
  // Waits, parked, until the host wakes this copy: the order, or nothing when the host is gone.
  std::optional<LinkMessage> wait_for_wake();
  int saved_stdout_ = -1;
};

}  // namespace pc
